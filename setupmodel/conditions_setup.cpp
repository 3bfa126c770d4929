#include "setupmodel/conditions_setup.h"

#include "setupmodel/setup_values.h"

namespace {

// "ConditionData" for the first piece, "ConditionData001", ... for the others.
std::string PieceName(int index) {
  return index == 0 ? std::string("ConditionData") : NumberedName("ConditionData%03d", index);
}

void LoadNames(const TQsmRegNode& node, const char* name, std::set<std::string>& names) {
  const TQsmRegNode* list = node.OpenKey(name);
  if (list == nullptr) return;
  TQsmRegBase* value = nullptr;
  for (int32_t i = list->FirstValue(value); i >= 0; i = list->NextValue(i, value)) names.insert(value->Name());
}

void SaveNames(TQsmRegNode& node, const char* name, const std::set<std::string>& names) {
  TQsmRegNode* list = node.OpenKey(name, true);
  if (list == nullptr) return;
  for (const std::string& entry : names) list->WriteBool(entry, true);
}

}  // namespace

void TTaviConditionsSetupObject::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  int32_t length_unused = 0;
  node->ReadInt("ConditionLength", length_unused);
  node->ReadBool("ConditionEnabled", ConditionEnabled);
  ConditionText.clear();
  for (int i = 0; node->ValueExists(PieceName(i)); ++i) {
    std::string piece;
    if (node->ReadString(PieceName(i), piece, kPieceSize)) ConditionText += piece;
  }
  LoadNames(*node, "ConditionDisabledTemplates", DisabledTemplates);
  LoadNames(*node, "ConditionDisabledInstances", DisabledInstances);
}

void TTaviConditionsSetupObject::Save(TQsmRegNode& node) const {
  node.WriteInt("ConditionLength", static_cast<int32_t>(ConditionText.size()));
  node.WriteBool("ConditionEnabled", ConditionEnabled);
  size_t offset = 0;
  int index = 0;
  do {
    const std::string_view piece = std::string_view(ConditionText).substr(offset, kPieceSize);
    node.WriteString(PieceName(index++), piece);
    offset += piece.size();
  } while (offset < ConditionText.size());
  SaveNames(node, "ConditionDisabledTemplates", DisabledTemplates);
  SaveNames(node, "ConditionDisabledInstances", DisabledInstances);
}
