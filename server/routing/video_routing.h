// Video routing over tie lines between matrices. A remote group is a monitor
// group of the routing model: monitors of one matrix reached over tie lines. A
// video path is a chain of links (a video output of one matrix cabled to a
// video input of another) that leads from a remote group's matrix outwards.
// CServerVideoRouting is rebuilt from every new setup; its algorithm turns a
// switch of a camera onto a monitor into the switches of every matrix on the way.
//
// The routing marks the resources it uses: a link's input and output carry
// RoutingLine, a group's outputs their RemoteGroup. It holds a reference on
// every marked resource until Clear takes the marks off again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/ptr_vector.h"

class CDispatchSetup;
class CServerServerSetup;
class CServerVideoInput;
class CServerVideoOutput;
class CVR_SetupObject;
class TRessource;
class TVideoInputList;
class TVideoOutputList;

// Whether the interface that holds the resource and that interface's client
// are both enabled.
using TOwnerEnabled = std::function<bool(const TRessource&)>;

// One tie line: output (on one matrix) feeds input (on another).
class CServerVideoLink {
 public:
  CServerVideoLink(CServerVideoInput* input, CServerVideoOutput* output) : Input(input), Output(output) {}
  // Both ends and their interfaces and clients enabled.
  bool IsActive(const TOwnerEnabled& owner_enabled) const;

  CServerVideoInput* Input;
  CServerVideoOutput* Output;
};

class CServerRemoteGroup;

// Links in path order: the highest Order of the setup first.
class CServerVideoPath : public CTPtrVector<CServerVideoLink, 4, 4> {
 public:
  CServerVideoPath(CServerRemoteGroup* group, int32_t id, std::string name)
      : Group(group), ID(id), Name(std::move(name)) {}
  // Clears Valid at the first failed check.
  bool IsValid();
  bool IsActive(const TOwnerEnabled& owner_enabled);
  // The link at a position, none past the end.
  CServerVideoLink* LinkAt(int32_t position);

  bool Valid = true;
  CServerRemoteGroup* Group;
  int32_t ID;
  std::string Name;
  bool Active = false;
};

// Paths; only an owning list deletes them.
class CServerVideoPathList : public CTPtrVectorBase<CServerVideoPath, 16, 16> {
 public:
  explicit CServerVideoPathList(bool owning) : m_owning(owning) {}
  ~CServerVideoPathList() override { CServerVideoPathList::Clear(); }
  int32_t Clear() override;

 private:
  bool m_owning;
};

// The outputs of a group (not owned), in the order of the setup.
class CServerRemoteGroup : public CTPtrVectorBase<CServerVideoOutput, 4, 4> {
 public:
  CServerRemoteGroup(int32_t id, std::string name) : ID(id), Name(std::move(name)) {}
  ~CServerRemoteGroup() override { CServerRemoteGroup::Clear(); }
  int32_t Clear() override;
  // Valid, not empty, every output on one interface.
  bool IsValid();
  // An output enabled with its interface and client.
  bool IsActive(const TOwnerEnabled& owner_enabled);

  bool Valid = true;
  CServerVideoOutput* LeadOutput = nullptr;
  CServerVideoPathList Paths{false};
  int32_t ID;
  std::string Name;
  bool Active = false;
};

class CServerRemoteGroupList : public CTPtrVector<CServerRemoteGroup, 16, 16> {
 public:
  CServerRemoteGroup* FindByID(int32_t id);
};

// Visits the monitors that one change applies to.
class CRemoteGroupIterator {
 public:
  virtual ~CRemoteGroupIterator() = default;
  // addressed: output is the monitor that was asked for.
  virtual void Visit(CServerVideoOutput& output, bool addressed) = 0;
};

// The monitor alone when it has no active remote group, else every enabled
// output of its group in group order (under the group's lock).
void ForEachRemoteGroupOutput(CServerVideoOutput& monitor, CRemoteGroupIterator& iterator);
// The lead output of the monitor's active group, else the monitor itself.
CServerVideoOutput& RemoteGroupLeadOutput(CServerVideoOutput& monitor);

class CServerVideoRouting;

class CServerVideoRoutingAlg {
 public:
  explicit CServerVideoRoutingAlg(CServerVideoRouting& routing) : m_routing(routing) {}
  virtual ~CServerVideoRoutingAlg() = default;
  virtual void Print() = 0;
  // Switches the camera onto the monitor, sending the activities to the
  // matrices; false when no route exists. setup: the setup in force.
  virtual bool Route(CDispatchSetup& setup, bool alarm, CServerVideoInput& camera, CServerVideoOutput& monitor) = 0;

 protected:
  CServerVideoRouting& m_routing;
};

class CVRSimpleAlgorithm : public CServerVideoRoutingAlg {
 public:
  using CServerVideoRoutingAlg::CServerVideoRoutingAlg;
  void Print() override;
  bool Route(CDispatchSetup& setup, bool alarm, CServerVideoInput& camera, CServerVideoOutput& monitor) override;
};

// The last switch of a route: the source onto every visited monitor.
class CDoLastSwitchOnRGBH : public CRemoteGroupIterator {
 public:
  CDoLastSwitchOnRGBH(CDispatchSetup& setup, bool alarm, CServerVideoInput& source)
      : m_setup(setup), m_alarm(alarm), m_source(source) {}
  void Visit(CServerVideoOutput& output, bool addressed) override;

 private:
  CDispatchSetup& m_setup;
  bool m_alarm;
  CServerVideoInput& m_source;
};

// "@CrossSwitch" (input, output, 0) or, with alarm, "@CrossSwitchWithAlarm"
// (input, output) in local numbers, to the interface of output.
void SendRoutingSwitch(CDispatchSetup& setup, bool alarm, CServerVideoInput& input, CServerVideoOutput& output);

class CServerVideoRouting : public CServerRemoteGroupList {
 public:
  CServerVideoRouting() = default;
  ~CServerVideoRouting() override;

  // From a new setup (setup update thread, setup lock held exclusively).
  void Rebuild(CServerServerSetup& setup);
  // The same from the routing model and the resource lists it names.
  void Build(const CVR_SetupObject& model, TVideoInputList& inputs, TVideoOutputList& outputs,
             const TOwnerEnabled& owner_enabled);
  // Deletes the algorithm, the groups and the paths, and takes every mark off;
  // the number of groups.
  int32_t Clear() override;
  // The routing table on the console.
  void Print();

  bool HasAlgorithm() const { return m_algorithm != nullptr; }
  CServerVideoRoutingAlg* Algorithm() { return m_algorithm.get(); }
  CServerVideoPathList& Paths() { return m_paths; }

 private:
  void BuildGroups(const CVR_SetupObject& model, TVideoOutputList& outputs, const TOwnerEnabled& owner_enabled);
  void BuildPaths(const CVR_SetupObject& model, TVideoInputList& inputs, TVideoOutputList& outputs,
                  const TOwnerEnabled& owner_enabled);
  void ReleaseGroupMarks(CServerRemoteGroup& group);
  void ReleaseLinkMarks(CServerVideoPath& path);

  CServerVideoPathList m_paths{true};
  std::unique_ptr<CServerVideoRoutingAlg> m_algorithm;
};

// The process's one routing.
CServerVideoRouting& ServerVideoRouting();

// Interface and client of the resource's owner enabled, judged on the setup model.
bool SetupOwnerEnabled(const TRessource& resource);
