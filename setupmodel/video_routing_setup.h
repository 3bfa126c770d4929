// The video routing model of a setup: monitor groups (the monitors of one
// matrix reached over tie lines) and video paths, each a chain of video links
// (a video output of one matrix cabled to a video input of another). The model
// holds numbers only; the run-time routing checks them against the resources.
//
// Layout below "VideoRouting":
//   "MonitorGroups"/<n>: "ID", "Name", "Description", "VideoOutputs"/<global id>
//   "VideoPathes"/<n>:   "ID", "Name", "Description", "IDMG",
//                        "VideoLinks"/<position>: "Order", "IDVO", "IDVI"
// Groups and paths are written as "1", "2", ... in list order; links from the
// last down to "1".
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/dynamic_list.h"
#include "setupmodel/list.h"
#include "setupmodel/registry.h"

class TVideoInputList;
class TVideoOutputList;

// The global ids of a group's video outputs, in the order read.
class CVR_ListOfVOs : public CDynamicList<int32_t, int32_t, false> {
 public:
  int32_t KeyOf(const int32_t& item) const override { return item; }
  // Every sub-node whose name starts with a decimal number above 0.
  virtual void Read(const TQsmRegNode& node);
  virtual void Write(TQsmRegNode& node) const;
  void Append(int32_t output) { InsertAt(Count(), output); }
};

struct CVR_VideoLink {
  int32_t Order = 0;
  int32_t IDVO = 0;
  int32_t IDVI = 0;
};

// The links of a path, sorted by Order, each Order once.
class CVR_ListOfVLs : public CDynamicList<CVR_VideoLink, int32_t, true> {
 public:
  int32_t KeyOf(const CVR_VideoLink& item) const override { return item.Order; }
  virtual void Read(const TQsmRegNode& node);
  virtual void Write(TQsmRegNode& node) const;
  // Inserts at its place by Order; false (nothing inserted) when the Order is taken.
  bool Insert(const CVR_VideoLink& link);
};

class CVR_Resource : public CListObject {
 public:
  // "ID", "Name", "Description" where present; texts up to 1023 bytes.
  virtual void Read(const TQsmRegNode& node);
  virtual void Write(TQsmRegNode& node) const;

  int32_t ID = 0;
  std::string Name;
  std::string Description;
};

class CVR_MonitorGroup : public CVR_Resource {
 public:
  void Read(const TQsmRegNode& node) override;
  void Write(TQsmRegNode& node) const override;

  CVR_ListOfVOs VideoOutputs;
};

class CVR_VideoPath : public CVR_Resource {
 public:
  void Read(const TQsmRegNode& node) override;
  void Write(TQsmRegNode& node) const override;

  CVR_ListOfVLs VideoLinks;
  int32_t IDMG = 0;
};

// Groups or paths, sorted by Name byte by byte, without two of one Name.
class CVR_ResourceList : public CList {
 public:
  CVR_ResourceList();
  int Compare(Key a, Key b) const override;
  Key KeyOf(const CListObject* item) const override;
  virtual CVR_Resource* CreateItem(const TQsmRegNode& node) = 0;

  CVR_Resource* At(int32_t index) const { return static_cast<CVR_Resource*>(GetAt(index)); }
  // Deletes every item, then reads one per sub-node; an item whose Name is
  // already taken is dropped.
  void Read(const TQsmRegNode& node);
  // Item i into the sub-node "i" (1-based).
  void Write(TQsmRegNode& node) const;
};

class CVR_ListOfMGs : public CVR_ResourceList {
 public:
  explicit CVR_ListOfMGs(TVideoOutputList& outputs) : m_outputs(outputs) {}
  CVR_Resource* CreateItem(const TQsmRegNode& node) override;
  CVR_MonitorGroup* Group(int32_t index) const { return static_cast<CVR_MonitorGroup*>(At(index)); }

 private:
  TVideoOutputList& m_outputs;
};

class CVR_ListOfVPs : public CVR_ResourceList {
 public:
  CVR_ListOfVPs(CVR_ListOfMGs& groups, TVideoInputList& inputs, TVideoOutputList& outputs)
      : m_groups(groups), m_inputs(inputs), m_outputs(outputs) {}
  CVR_Resource* CreateItem(const TQsmRegNode& node) override;
  CVR_VideoPath* Path(int32_t index) const { return static_cast<CVR_VideoPath*>(At(index)); }

 private:
  CVR_ListOfMGs& m_groups;
  TVideoInputList& m_inputs;
  TVideoOutputList& m_outputs;
};

class CVR_SetupObject {
 public:
  static constexpr const char* kNodeName = "VideoRouting";

  CVR_SetupObject(TVideoInputList& inputs, TVideoOutputList& outputs);
  CVR_SetupObject(const CVR_SetupObject&) = delete;
  CVR_SetupObject& operator=(const CVR_SetupObject&) = delete;

  // Reads "MonitorGroups" and "VideoPathes" where they exist.
  void Read(const TQsmRegNode& node);
  void Write(TQsmRegNode& node) const;
  // As a part of the setup object: node none when the setup has no "VideoRouting".
  void Load(const TQsmRegNode* node) {
    if (node != nullptr) Read(*node);
  }
  void Save(TQsmRegNode& node) const { Write(node); }

  TVideoInputList& VideoInputs() const { return m_inputs; }
  TVideoOutputList& VideoOutputs() const { return m_outputs; }

  CVR_ListOfMGs MonitorGroups;
  CVR_ListOfVPs VideoPathes;

 private:
  TVideoInputList& m_inputs;
  TVideoOutputList& m_outputs;
};
