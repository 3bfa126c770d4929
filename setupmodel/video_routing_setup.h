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
//
// The setup program also copies the model, looks objects up and decides for
// every group and path whether it is valid and active. The flags are never
// read or written. The checks and update passes are defined in the setup
// program's routing library (setup/routing/routing_checks.cpp); the server
// does not call them.
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/dynamic_list.h"
#include "setupmodel/list.h"
#include "setupmodel/registry.h"

class TVideoInput;
class TVideoInputList;
class TVideoOutput;
class TVideoOutputList;
class CVR_ListOfMGs;
class CVR_MonitorGroup;
class CVR_VideoPath;

// The global ids of a group's video outputs, in the order read.
class CVR_ListOfVOs : public CDynamicList<int32_t, int32_t, false> {
 public:
  CVR_ListOfVOs() = default;
  CVR_ListOfVOs(const CVR_ListOfVOs& other) : CDynamicList() { Assign(other); }
  // Empties the list, then appends the other's outputs in order.
  void Assign(const CVR_ListOfVOs& other);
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
  CVR_ListOfVLs() = default;
  CVR_ListOfVLs(const CVR_ListOfVLs& other) : CDynamicList() { Assign(other); }
  // Empties the list, then inserts the other's links by Order.
  void Assign(const CVR_ListOfVLs& other);
  int32_t KeyOf(const CVR_VideoLink& item) const override { return item.Order; }
  virtual void Read(const TQsmRegNode& node);
  virtual void Write(TQsmRegNode& node) const;
  // Inserts at its place by Order; false (nothing inserted) when the Order is taken.
  bool Insert(const CVR_VideoLink& link);

  // Whether a link comes from the output (goes to the input).
  bool UsesOutput(int32_t output) const;
  bool UsesInput(int32_t input) const;
  // Both ends of every link exist and are active (RoutingResourceActive).
  bool AllEndsActive(TVideoOutputList& outputs, TVideoInputList& inputs) const;
};

class CVR_Resource : public CListObject {
 public:
  CVR_Resource() = default;
  CVR_Resource(const CVR_Resource&) = default;
  CVR_Resource& operator=(const CVR_Resource&) = delete;

  // "ID", "Name", "Description" where present; texts up to 1023 bytes.
  virtual void Read(const TQsmRegNode& node);
  virtual void Write(TQsmRegNode& node) const;

  int32_t ID = 0;
  std::string Name;
  std::string Description;
  // As the last update pass found them; false in a new object.
  bool Valid = false;
  bool Active = false;
};

class CVR_MonitorGroup : public CVR_Resource {
 public:
  CVR_MonitorGroup() = default;
  CVR_MonitorGroup(const CVR_MonitorGroup&) = default;

  void Read(const TQsmRegNode& node) override;
  void Write(TQsmRegNode& node) const override;

  bool HasOutput(int32_t output) const;
  // Every output exists and lies on the interface of the first one. On false
  // either missing holds the ID not found, or first and differing the first
  // output and the first one on another interface (missing 0).
  bool CheckOutputs(TVideoOutputList& outputs, int32_t& missing, TVideoOutput*& first,
                    TVideoOutput*& differing) const;
  // No valid group of the list other than edited lists one of this group's
  // outputs; on false, output and user say which output and which group.
  bool CheckOutputsFree(const CVR_ListOfMGs& groups, const CVR_MonitorGroup* edited, int32_t& output,
                        CVR_MonitorGroup*& user) const;

  CVR_ListOfVOs VideoOutputs;
};

class CVR_VideoPath : public CVR_Resource {
 public:
  CVR_VideoPath() = default;
  CVR_VideoPath(const CVR_VideoPath&) = default;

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
  // A new copy of one of the list's items.
  virtual CVR_Resource* CopyItem(const CVR_Resource& item) const = 0;

  CVR_Resource* At(int32_t index) const { return static_cast<CVR_Resource*>(GetAt(index)); }
  // The largest ID plus 1; 1 for an empty list (or one of IDs below 1).
  int32_t NextID() const;
  // The first item with the ID, or none.
  CVR_Resource* FindByID(int32_t id) const;
  // The item of exactly that name (byte by byte), or none.
  CVR_Resource* FindByName(const std::string& name) const;
  // Takes the item out of the list and destroys it; its former position, or -1
  // (nothing destroyed) when the list does not hold it.
  int32_t Remove(CVR_Resource* item);
  // Deletes every item, then reads one per sub-node; an item whose Name is
  // already taken is dropped.
  void Read(const TQsmRegNode& node);
  // Item i into the sub-node "i" (1-based).
  void Write(TQsmRegNode& node) const;

 protected:
  // Destroys every item, then adds a copy of each of the other's; nothing
  // when other is this list.
  void AssignCopies(const CVR_ResourceList& other);
};

class CVR_ListOfMGs : public CVR_ResourceList {
 public:
  explicit CVR_ListOfMGs(TVideoOutputList& outputs) : m_outputs(outputs) {}
  CVR_Resource* CreateItem(const TQsmRegNode& node) override;
  CVR_Resource* CopyItem(const CVR_Resource& item) const override;
  CVR_MonitorGroup* Group(int32_t index) const { return static_cast<CVR_MonitorGroup*>(At(index)); }
  CVR_MonitorGroup* FindGroupByID(int32_t id) const { return static_cast<CVR_MonitorGroup*>(FindByID(id)); }
  void Assign(const CVR_ListOfMGs& other) { AssignCopies(other); }
  TVideoOutputList& VideoOutputs() const { return m_outputs; }

  CVR_MonitorGroup* FindValidGroupWithOutput(int32_t output) const;
  // The first group in list order whose flag is clear, or none.
  CVR_MonitorGroup* FirstInvalid() const;
  CVR_MonitorGroup* FirstInactive() const;
  // Clears every Valid flag, then sets it group by group in list order: at
  // least one output, CheckOutputs and CheckOutputsFree pass (so of two
  // groups sharing an output the one whose name sorts first stays valid).
  void UpdateValidity();
  // A valid group is active when one of its outputs is active.
  void UpdateActivity();

 private:
  TVideoOutputList& m_outputs;
};

// What CVR_ListOfVPs::CheckLink answers, in the order the rules are tried.
enum class LinkCheckResult : int32_t {
  Ok = 0,
  OutputMissing = 1,
  InputMissing = 2,
  SameInterface = 3,
  OutputInGroup = 4,
  OutputInOtherPath = 5,
  InputInOtherPath = 6,
};

struct CVR_LinkCheckFound {
  TVideoOutput* Output = nullptr;
  TVideoInput* Input = nullptr;
  CVR_MonitorGroup* Group = nullptr;
  CVR_VideoPath* Path = nullptr;
};

class CVR_ListOfVPs : public CVR_ResourceList {
 public:
  CVR_ListOfVPs(CVR_ListOfMGs& groups, TVideoInputList& inputs, TVideoOutputList& outputs)
      : m_groups(groups), m_inputs(inputs), m_outputs(outputs) {}
  CVR_Resource* CreateItem(const TQsmRegNode& node) override;
  CVR_Resource* CopyItem(const CVR_Resource& item) const override;
  CVR_VideoPath* Path(int32_t index) const { return static_cast<CVR_VideoPath*>(At(index)); }
  CVR_VideoPath* FindPathByID(int32_t id) const { return static_cast<CVR_VideoPath*>(FindByID(id)); }
  void Assign(const CVR_ListOfVPs& other) { AssignCopies(other); }
  CVR_ListOfMGs& MonitorGroups() const { return m_groups; }
  TVideoInputList& VideoInputs() const { return m_inputs; }
  TVideoOutputList& VideoOutputs() const { return m_outputs; }

  // The first valid path other than path (none: any) with a link from the
  // output (to the input), or none.
  CVR_VideoPath* FindOtherValidPathWithOutput(int32_t output, const CVR_VideoPath* path) const;
  CVR_VideoPath* FindOtherValidPathWithInput(int32_t input, const CVR_VideoPath* path) const;
  CVR_VideoPath* FindValidPathOfGroup(int32_t groupId) const;
  CVR_VideoPath* FirstInvalid() const;
  CVR_VideoPath* FirstInactive() const;
  // The first rule the link breaks; found holds what the rules met (the
  // output and input once found, the group of code 4, the path of 5 and 6).
  // Links of the edited path are not compared with each other.
  LinkCheckResult CheckLink(const CVR_VideoLink& link, const CVR_VideoPath* edited, CVR_LinkCheckFound& found) const;
  // Clears every Valid flag, then sets it path by path in list order: its
  // group exists and is valid, it has links, each passes CheckLink, each
  // link's output lies on the interface of the previous link's input and the
  // last input on the interface of the group's first output.
  void UpdateValidity();
  // A valid path is active when its group is active and every link's ends are.
  void UpdateActivity();

 private:
  CVR_ListOfMGs& m_groups;
  TVideoInputList& m_inputs;
  TVideoOutputList& m_outputs;
};

class CVR_SetupObject {
 public:
  static constexpr const char* kNodeName = "VideoRouting";

  CVR_SetupObject(TVideoInputList& inputs, TVideoOutputList& outputs);
  // Shares the other's input and output lists; copies its groups and paths.
  CVR_SetupObject(const CVR_SetupObject& other);
  CVR_SetupObject& operator=(const CVR_SetupObject&) = delete;
  // The other's groups, then its paths, as copies; nothing for this object.
  void Assign(const CVR_SetupObject& other);

  // Reads "MonitorGroups" and "VideoPathes" where they exist.
  void Read(const TQsmRegNode& node);
  void Write(TQsmRegNode& node) const;
  // As a part of the setup object: node none when the setup has no "VideoRouting".
  void Load(const TQsmRegNode* node) {
    if (node != nullptr) Read(*node);
  }
  void Save(TQsmRegNode& node) const { Write(node); }

  // The first invalid group, else the first invalid path, else the first
  // inactive group, else the first inactive path: exactly one out value set
  // and true; false with both none.
  bool FindFirstProblem(CVR_MonitorGroup*& group, CVR_VideoPath*& path) const;
  // Group validity, group activity, path validity, path activity.
  void UpdateState();

  TVideoInputList& VideoInputs() const { return m_inputs; }
  TVideoOutputList& VideoOutputs() const { return m_outputs; }

  CVR_ListOfMGs MonitorGroups;
  CVR_ListOfVPs VideoPathes;

 private:
  TVideoInputList& m_inputs;
  TVideoOutputList& m_outputs;
};
