// Setup lists: items kept sorted by a 64-bit key, each stored as a child node named
// by the item's id, and sorted sets of ids stored as empty child nodes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "setupmodel/dynamic_list.h"
#include "setupmodel/registry.h"

// The decimal text of an id: the node name of a setup item.
std::string IdNodeName(int64_t id);
// The id that a child node name holds; false when the name is no decimal number.
bool ParseIdNodeName(std::string_view name, int64_t& id);

class TQsmSetupListItem {
 public:
  virtual ~TQsmSetupListItem() = default;
  virtual int64_t GetKey() const = 0;
  // The id that names the item's node.
  virtual int64_t GetID() const = 0;
  // Sets the node name to the decimal text of the id.
  void MakeNodeName() { node_name_ = IdNodeName(GetID()); }
  virtual void WriteValues(TQsmRegNode& node) const = 0;
  virtual void ReadValues(const TQsmRegNode& node) = 0;

  const std::string& NodeName() const { return node_name_; }
  void SetNodeName(std::string_view name) { node_name_ = std::string(name.substr(0, setfile::kMaxNameLength)); }

 protected:
  TQsmSetupListItem() = default;
  TQsmSetupListItem(const TQsmSetupListItem&) = default;
  TQsmSetupListItem& operator=(const TQsmSetupListItem&) = default;

 private:
  std::string node_name_;
};

// A sorted list of owned items. Item derives from TQsmSetupListItem and is
// default-constructible and copyable.
template <typename Item>
class TQsmSetupList : public CDynamicList<Item*, int64_t, true> {
  using Base = CDynamicList<Item*, int64_t, true>;

 public:
  TQsmSetupList() : Base(&DeleteItem) {}
  TQsmSetupList(const TQsmSetupList& other) : Base(&DeleteItem) { CopyItems(other); }
  TQsmSetupList& operator=(const TQsmSetupList& other) {
    if (this != &other) {
      this->Clear();
      CopyItems(other);
    }
    return *this;
  }

  int64_t KeyOf(Item* const& item) const override { return item->GetKey(); }
  // The list's own values (its next-id counter).
  virtual void WriteListValues(TQsmRegNode& /*node*/) const {}
  virtual void ReadListValues(const TQsmRegNode& /*node*/) {}

  Item* At(int32_t index) const { return this->GetAt(index); }

  // Takes the item over and inserts it by its key; an item whose key is already
  // present is deleted and false returned (the first of two equal keys wins).
  bool Insert(Item* item) {
    int32_t index = 0;
    if (this->Find(item->GetKey(), index)) {
      delete item;
      return false;
    }
    this->InsertAt(index, item);
    return true;
  }

  // Reads one item from every child node of node, in stored order, then the
  // list's own values.
  void LoadItems(const TQsmRegNode& node) {
    ForEachChildNode(node, [this](const TQsmRegNode& child) {
      auto* item = new Item();
      item->SetNodeName(child.Name());
      try {
        item->ReadValues(child);
      } catch (...) {
        delete item;
        throw;
      }
      Insert(item);
    });
    ReadListValues(node);
  }

  // Replaces the child `name` of parent by a new node holding the list's own
  // values and one child per item, named by the item's id.
  void SaveItems(TQsmRegNode& parent, std::string_view name) const {
    parent.DeleteKey(name);
    TQsmRegNode* node = parent.OpenKey(name, true);
    if (node == nullptr) return;  // a value holds the name
    WriteListValues(*node);
    for (int32_t i = 0; i < this->Count(); ++i) {
      const std::string child_name = IdNodeName(At(i)->GetID());
      node->DeleteKey(child_name);
      TQsmRegNode* child = node->OpenKey(child_name, true);
      if (child != nullptr) At(i)->WriteValues(*child);
    }
  }

 private:
  static void DeleteItem(Item* item) { delete item; }
  void CopyItems(const TQsmSetupList& other) {
    for (int32_t i = 0; i < other.Count(); ++i) this->InsertAt(this->Count(), new Item(*other.At(i)));
  }
};

// A setup list sorted by item id, with its own value: the next id that the setup
// program hands out.
template <typename Item>
class TQsmSetupIdKeyedList : public TQsmSetupList<Item> {
 public:
  explicit TQsmSetupIdKeyedList(const char* next_id_name) : next_id_name_(next_id_name) {}

  void WriteListValues(TQsmRegNode& node) const override { node.WriteInt64(next_id_name_, NextID); }
  void ReadListValues(const TQsmRegNode& node) override { node.ReadInt64(next_id_name_, NextID); }

  Item* FindByID(int64_t id) const {
    int32_t index = 0;
    return this->Find(id, index) ? this->At(index) : nullptr;
  }

  int64_t NextID = 0;

 private:
  const char* next_id_name_;
};

// A sorted set of ids, stored as one empty child node per id.
class TQsmSetupIDList : public CDynamicList<int64_t, int64_t, true> {
 public:
  TQsmSetupIDList() = default;
  TQsmSetupIDList(const TQsmSetupIDList& other);
  TQsmSetupIDList& operator=(const TQsmSetupIDList& other);

  int64_t KeyOf(const int64_t& item) const override { return item; }
  virtual void WriteListValues(TQsmRegNode& /*node*/) const {}
  virtual void ReadListValues(const TQsmRegNode& /*node*/) {}

  // False when the id is already present.
  bool Insert(int64_t id);
  bool Contains(int64_t id) const;
  // Empties the set and adds the id of every child node whose name is a number.
  void LoadIds(const TQsmRegNode& node);
  // Replaces the child `name` of parent by a node with one empty child per id.
  void SaveIds(TQsmRegNode& parent, std::string_view name) const;
};

using THolidayIDList = TQsmSetupIDList;
using TVacationIDList = TQsmSetupIDList;
