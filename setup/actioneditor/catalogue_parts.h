// What both foreign action catalogues share: reading a table of the product's
// library (the count, then one fill of an array of that size) and the three
// process-wide objects of the editor module, the action list with the
// registry's catalogue of the product over it while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/foreign_catalogues.h"

namespace CatalogueParts {

// Only the records that the fill reports.
template <class Record, class Count, class Fill>
std::vector<Record> ReadTable(Count count, Fill fill) {
  const int32_t n = count();
  if (n <= 0) return {};
  std::vector<Record> records(static_cast<size_t>(n));
  const int32_t filled = fill(records.data(), n);
  records.resize(static_cast<size_t>(filled < 0 ? 0 : (filled < n ? filled : n)));
  return records;
}

// The registry's view of a product's lists: display names in catalogue order.
template <class ClassList>
std::vector<TForeignActionClass> ForeignClasses(const ClassList& list) {
  std::vector<TForeignActionClass> classes;
  for (const auto& entry : list.Classes) classes.push_back({entry.ClassCode, entry.Names.DisplayName});
  return classes;
}

template <class ActionList>
std::vector<TForeignAction> ForeignActions(const ActionList& list) {
  std::vector<TForeignAction> actions;
  for (const auto& entry : list.Actions) actions.push_back({entry.ClassCode, entry.ActionCode, entry.Names.DisplayName});
  return actions;
}

// An object of the module that the slot points to while it lives.
template <class Object>
class TModuleObject final : public IActionEditorModulePart {
 public:
  template <class... Args>
  explicit TModuleObject(Object*& slot, Args&&... args) : m_object(std::forward<Args>(args)...), m_slot(slot) {
    m_slot = &m_object;
  }
  ~TModuleObject() override { m_slot = nullptr; }
  Object& Get() { return m_object; }

 private:
  Object m_object;
  Object*& m_slot;
};

template <class Classes, class Actions, class Catalogue>
class TActionsPart final : public IActionEditorModulePart {
 public:
  TActionsPart(Classes& classes, Actions*& slot, int32_t all)
      : m_actions(slot, all), m_catalogue(classes, m_actions.Get()) {
    ForeignCatalogues().Install(m_catalogue);
  }
  ~TActionsPart() override { ForeignCatalogues().Remove(m_catalogue.Base()); }

 private:
  TModuleObject<Actions> m_actions;
  Catalogue m_catalogue;
};

// The builders of the three parts, in the module's order: classes, actions, enumeration values.
template <class Classes, class Actions, class Enums, class Catalogue>
void RegisterParts(TModulePart first, Classes*& classes, Actions*& actions, Enums*& enums, int32_t all) {
  const int at = static_cast<int>(first);
  SetModulePartBuilder(first, [&classes] { return std::make_unique<TModuleObject<Classes>>(classes); });
  SetModulePartBuilder(static_cast<TModulePart>(at + 1),
                       [&classes, &actions, all]() -> std::unique_ptr<IActionEditorModulePart> {
                         if (classes == nullptr) throw std::logic_error("the actions need the class list");
                         return std::make_unique<TActionsPart<Classes, Actions, Catalogue>>(*classes, actions, all);
                       });
  SetModulePartBuilder(static_cast<TModulePart>(at + 2),
                       [&enums] { return std::make_unique<TModuleObject<Enums>>(enums); });
}

}  // namespace CatalogueParts
