#include "setupmodel/match_templates.h"

#include "setupmodel/setup_values.h"

namespace {

template <class Entry>
TQsmRegBase* CloneFixed(const TQsmRegBase& entry) {
  return new Entry(entry.Name(), static_cast<const Entry&>(entry).Value());
}

template <class Entry>
TQsmRegBase* CloneVar(const TQsmRegBase& entry) {
  return new Entry(entry.Name(), static_cast<const Entry&>(entry).Data());
}

// A copy of a value entry; none for a node.
TQsmRegBase* CloneValue(const TQsmRegBase& entry) {
  switch (entry.TypeCode()) {
    case setfile::kTypeBool:
      return CloneFixed<TQsmRegBoolValue>(entry);
    case setfile::kTypeInt8:
      return CloneFixed<TQsmRegInt8Value>(entry);
    case setfile::kTypeInt16:
      return CloneFixed<TQsmRegInt16Value>(entry);
    case setfile::kTypeInt32:
      return CloneFixed<TQsmRegInt32Value>(entry);
    case setfile::kTypeInt64:
      return CloneFixed<TQsmRegInt64Value>(entry);
    case setfile::kTypeDateTime:
      return CloneFixed<TQsmRegDateTimeValue>(entry);
    case setfile::kTypeText:
      return CloneVar<TQsmRegTextValue>(entry);
    case setfile::kTypeBytes:
      return CloneVar<TQsmRegBytesValue>(entry);
    default:
      return nullptr;
  }
}

}  // namespace

void CopyRegNodeEntries(const TQsmRegNode& from, TQsmRegNode& to) {
  for (int32_t i = 0; i < from.ChildCount(); ++i) {
    const TQsmRegBase& entry = *from.ChildAt(i);
    if (entry.IsNode()) {
      if (TQsmRegNode* child = to.OpenKey(entry.Name(), true))
        CopyRegNodeEntries(static_cast<const TQsmRegNode&>(entry), *child);
    } else if (to.DeleteValue(entry.Name())) {
      if (TQsmRegBase* copy = CloneValue(entry)) to.AddChild(copy);
    }
  }
}

TStoredMatchTemplate::TStoredMatchTemplate(int32_t typeId, const TQsmRegNode& node)
    : m_typeId(typeId), m_node(node.Name()) {
  CopyRegNodeEntries(node, m_node);
}

std::unique_ptr<TStoredMatchTemplate> TStoredMatchTemplate::FromNode(const TQsmRegNode& node) {
  int32_t typeId = 0;
  int32_t delay = 0;
  std::string name;
  TSetupValueReader r(node);
  if (!(r.Int("@@", typeId) && r.Text("@", name) && r.Int("@!", delay))) return nullptr;
  return std::unique_ptr<TStoredMatchTemplate>(new TStoredMatchTemplate(typeId, node));
}

void TMatchTemplateVector::Load(const TQsmRegNode& node) {
  ForEachNumberedChild(node, [this](const TQsmRegNode& child) {
    if (std::unique_ptr<TMatchTemplate> item = m_reader(child)) m_templates.push_back(std::move(item));
  });
}

void TMatchTemplateVector::Save(TQsmRegNode& node) const {
  int n = 0;
  for (const auto& item : m_templates) {
    if (TQsmRegNode* child = NumberedChild(node, ++n)) item->Save(*child);
  }
}
