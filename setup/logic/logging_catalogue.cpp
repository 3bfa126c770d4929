#include "setup/logic/logging_catalogue.h"

#include "setup/actioneditor/action_type_lookups.h"
#include "setup/logic/foreign_action_names.h"
#include "setup/toolkit/taviset_string.h"

namespace {

struct TFixedCategory {
  int32_t Number;
  uint32_t StringId;
};

constexpr TFixedCategory kFixedCategories[] = {
    {kAllSystemActions, 50100}, {8, 50101}, {2, 50102}, {3, 50103}, {4, 50104},  {5, 50105},
    {9, 50106},                 {10, 50107}, {1, 50108}, {6, 50109}, {7, 50110}, {11, 50001},
};

}  // namespace

const IForeignActionNames* TLoggingCatalogue::Library(int32_t typeId, int32_t& base) const {
  if (typeId >= kPlavikActionBase) {
    base = kPlavikActionBase;
    return m_plx;
  }
  base = kMirraneActionBase;
  return m_mrv;
}

std::string TLoggingCatalogue::ActionName(int32_t typeId) const {
  if (typeId < kMirraneActionBase) return ActionTypeName(typeId);
  int32_t base = 0;
  const IForeignActionNames* library = Library(typeId, base);
  const auto action = library != nullptr ? library->Action(typeId - base) : std::nullopt;
  return action ? action->Name : kUnknownForeignAction;
}

int32_t TLoggingCatalogue::Category(int32_t typeId) const {
  if (typeId < kMirraneActionBase) return ActionTypeCategory(typeId);
  int32_t base = 0;
  const IForeignActionNames* library = Library(typeId, base);
  const auto action = library != nullptr ? library->Action(typeId - base) : std::nullopt;
  return action ? base + action->ClassCode : base;
}

bool TLoggingCatalogue::Shows(int32_t category, int32_t typeId) const {
  const int32_t own = Category(typeId);
  return (own < kMirraneActionBase && category == kAllSystemActions) || own == category;
}

std::vector<TComboItem> TLoggingCatalogue::CategoryRows() const {
  std::vector<TComboItem> rows;
  for (const TFixedCategory& c : kFixedCategories) rows.push_back({TaviSetString(c.StringId), c.Number});
  const auto classRows = [&rows](const IForeignActionNames* library, const char* prefix, int32_t base) {
    if (library == nullptr) return;
    for (const TForeignClassName& c : library->Classes()) rows.push_back({prefix + c.DisplayName, base + c.Code});
  };
  classRows(m_mrv, "MRV: ", kMirraneActionBase);
  classRows(m_plx, "Plavik: ", kPlavikActionBase);
  return rows;
}

const TLoggingCatalogue& ProgramLoggingCatalogue() {
  static const TLoggingCatalogue catalogue(&MrvActionNames(), PlxActionNames());
  return catalogue;
}
