// The match templates that timers, events, monitor groups and alarms hold.
//
// The setup model keeps them behind these interfaces; the match library builds
// the real templates and hands them in through TRessourceFactory. Without it the
// setup keeps each template as the node it was stored in (TStoredMatchTemplate),
// so that a setup can be read and written back whole.
//
// A template node holds at least "@@" (int, the action type id), "@" (text, the
// name) and "@!" (int, the delay); a node without them yields no template.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "setupmodel/numbered_list.h"
#include "setupmodel/registry.h"

class TMatchTemplate {
 public:
  virtual ~TMatchTemplate() = default;
  // Writes the template into a node.
  virtual void Save(TQsmRegNode& node) const = 0;
  // The action type id of the template.
  virtual int32_t GetTypeID() const = 0;
};

// An ordered list of templates, stored as the children "1", "2", ... of a node.
class TMatchTemplateList {
 public:
  virtual ~TMatchTemplateList() = default;
  // Reads the children "1", "2", ... up to the first missing number; a child that
  // yields no template is skipped.
  virtual void Load(const TQsmRegNode& node) = 0;
  // Writes the templates as the children "1", "2", ... in list order.
  virtual void Save(TQsmRegNode& node) const = 0;
  virtual int32_t Count() const = 0;
};

// Copies every entry of `from` into `to` (values replace values of the same
// name; nodes are merged).
void CopyRegNodeEntries(const TQsmRegNode& from, TQsmRegNode& to);

// A template kept as the node it was read from.
class TStoredMatchTemplate : public TMatchTemplate {
 public:
  // None when the node lacks one of the three base values.
  static std::unique_ptr<TStoredMatchTemplate> FromNode(const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override { CopyRegNodeEntries(m_node, node); }
  int32_t GetTypeID() const override { return m_typeId; }

 private:
  TStoredMatchTemplate(int32_t typeId, const TQsmRegNode& node);
  int32_t m_typeId;
  TQsmRegNode m_node;
};

// The template list built from a factory's single-template reader.
class TMatchTemplateVector : public TMatchTemplateList {
 public:
  using Reader = std::function<std::unique_ptr<TMatchTemplate>(const TQsmRegNode& node)>;
  explicit TMatchTemplateVector(Reader reader) : m_reader(std::move(reader)) {}

  void Load(const TQsmRegNode& node) override;
  void Save(TQsmRegNode& node) const override;
  int32_t Count() const override { return static_cast<int32_t>(m_templates.size()); }
  const TMatchTemplate* At(int32_t index) const { return m_templates.at(index).get(); }

 private:
  Reader m_reader;
  std::vector<std::unique_ptr<TMatchTemplate>> m_templates;
};

// Reads the template lists of an owner (events, monitor groups, alarms) from the
// child nodes its ForEachTemplateList names; a missing node leaves the list empty.
template <class Owner>
void LoadTemplateLists(const TQsmRegNode& node, const Owner& owner) {
  owner.ForEachTemplateList([&node](const char* name, TMatchTemplateList& list) {
    if (const TQsmRegNode* child = node.OpenKey(name)) list.Load(*child);
  });
}

// Writes them into those child nodes, created when missing.
template <class Owner>
void SaveTemplateLists(TQsmRegNode& node, const Owner& owner) {
  owner.ForEachTemplateList([&node](const char* name, TMatchTemplateList& list) {
    if (TQsmRegNode* child = node.OpenKey(name, true)) list.Save(*child);
  });
}
