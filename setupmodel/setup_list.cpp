#include "setupmodel/setup_list.h"

#include <charconv>

std::string IdNodeName(int64_t id) { return std::to_string(id); }

bool ParseIdNodeName(std::string_view name, int64_t& id) {
  int64_t value = 0;
  const char* end = name.data() + name.size();
  const auto [ptr, ec] = std::from_chars(name.data(), end, value);
  if (ec != std::errc() || ptr != end || name.empty()) return false;
  id = value;
  return true;
}

TQsmSetupIDList::TQsmSetupIDList(const TQsmSetupIDList& other) : CDynamicList() { *this = other; }

TQsmSetupIDList& TQsmSetupIDList::operator=(const TQsmSetupIDList& other) {
  if (this == &other) return *this;
  Clear();
  for (int32_t i = 0; i < other.Count(); ++i) InsertAt(Count(), other.GetAt(i));
  return *this;
}

bool TQsmSetupIDList::Insert(int64_t id) {
  int32_t index = 0;
  if (Find(id, index)) return false;
  InsertAt(index, id);
  return true;
}

bool TQsmSetupIDList::Contains(int64_t id) const {
  int32_t index = 0;
  return Find(id, index);
}

void TQsmSetupIDList::LoadIds(const TQsmRegNode& node) {
  Clear();
  ForEachChildNode(node, [this](const TQsmRegNode& child) {
    int64_t id = 0;
    if (ParseIdNodeName(child.Name(), id)) Insert(id);
  });
  ReadListValues(node);
}

void TQsmSetupIDList::SaveIds(TQsmRegNode& parent, std::string_view name) const {
  parent.DeleteKey(name);
  TQsmRegNode* node = parent.OpenKey(name, true);
  if (node == nullptr) return;
  WriteListValues(*node);
  for (int32_t i = 0; i < Count(); ++i) node->OpenKey(IdNodeName(GetAt(i)), true);
}
