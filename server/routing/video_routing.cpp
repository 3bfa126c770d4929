#include "server/routing/video_routing.h"

#include <cstdarg>
#include <cstdio>

#include "base/debug_out.h"
#include "messages/actions/actions.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/resource_predicates.h"
#include "server/dispatch/runtime_resources.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_routing_setup.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr size_t kPrintLineSize = 1000;
constexpr const char* kDashLine = "---------------------------------------------\n";

bool SameInterface(const TRessource& a, const TRessource& b) { return a.GetOwnerID() == b.GetOwnerID(); }

CServerVideoOutput* FindOutput(TVideoOutputList& outputs, int32_t number) {
  return dynamic_cast<CServerVideoOutput*>(outputs.FindByGlobalID(number));
}

CServerVideoInput* FindInput(TVideoInputList& inputs, int32_t number) {
  return dynamic_cast<CServerVideoInput*>(inputs.FindByGlobalID(number));
}

// Appends printf output, the line kept within its buffer size.
void AppendCut(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendCut(std::string& line, const char* format, ...) {
  char part[kPrintLineSize];
  va_list args;
  va_start(args, format);
  vsnprintf(part, sizeof part, format, args);
  va_end(args);
  line += part;
  if (line.size() > kPrintLineSize - 1) line.resize(kPrintLineSize - 1);
}

}  // namespace

// ---- links, paths, groups ----

bool CServerVideoLink::IsActive(const TOwnerEnabled& owner_enabled) const {
  return Input->IsEnabled() && Output->IsEnabled() && owner_enabled(*Input) && owner_enabled(*Output);
}

CServerVideoLink* CServerVideoPath::LinkAt(int32_t position) {
  int32_t slot = First();
  for (int32_t i = 0; i < Count() && slot >= 0; ++i, slot = Next(slot)) {
    if (i == position) return Get(slot);
  }
  return nullptr;
}

bool CServerVideoPath::IsValid() {
  if (!Valid) return false;
  if (Group == nullptr || !Group->IsValid() || Count() == 0) {
    Valid = false;
    return false;
  }
  CAutoLock<CServerRemoteGroup> group_lock(*Group);
  const TRessource* previous = Group->Get(Group->First());
  ForEach([&](CServerVideoLink* link) {
    if (!Valid) return;
    if (SameInterface(*link->Input, *link->Output) || !SameInterface(*link->Input, *previous)) Valid = false;
    previous = link->Output;
  });
  return Valid;
}

bool CServerVideoPath::IsActive(const TOwnerEnabled& owner_enabled) {
  if (Group == nullptr || !Group->IsActive(owner_enabled)) return false;
  bool active = true;
  ForEach([&](CServerVideoLink* link) { active = active && link->IsActive(owner_enabled); });
  return active;
}

int32_t CServerVideoPathList::Clear() {
  int32_t n = 0;
  while (CServerVideoPath* path = TakeOne()) {
    if (m_owning) delete path;
    ++n;
  }
  return n;
}

int32_t CServerRemoteGroup::Clear() {
  const int32_t n = Count();
  RemoveAll();
  return n;
}

bool CServerRemoteGroup::IsValid() {
  if (!Valid || Count() == 0) return false;
  const CServerVideoOutput* first = Get(First());
  bool same = true;
  ForEach([&](CServerVideoOutput* output) { same = same && SameInterface(*output, *first); });
  return same;
}

bool CServerRemoteGroup::IsActive(const TOwnerEnabled& owner_enabled) {
  bool active = false;
  ForEach([&](CServerVideoOutput* output) { active = active || (output->IsEnabled() && owner_enabled(*output)); });
  return active;
}

CServerRemoteGroup* CServerRemoteGroupList::FindByID(int32_t id) {
  CServerRemoteGroup* found = nullptr;
  ForEach([&](CServerRemoteGroup* group) {
    if (found == nullptr && group->ID == id) found = group;
  });
  return found;
}

// ---- walking a group ----

void ForEachRemoteGroupOutput(CServerVideoOutput& monitor, CRemoteGroupIterator& iterator) {
  CServerRemoteGroup* group = monitor.RemoteGroup.load();
  if (group == nullptr || !group->Active) {
    iterator.Visit(monitor, true);
    return;
  }
  CAutoLock<CServerRemoteGroup> lock(*group);
  group->ForEach([&](CServerVideoOutput* output) {
    if (output->IsEnabled()) iterator.Visit(*output, output == &monitor);
  });
}

CServerVideoOutput& RemoteGroupLeadOutput(CServerVideoOutput& monitor) {
  CServerRemoteGroup* group = monitor.RemoteGroup.load();
  if (group == nullptr || !group->Active || group->LeadOutput == nullptr) return monitor;
  return *group->LeadOutput;
}

void SendRoutingSwitch(CDispatchSetup& setup, bool alarm, CServerVideoInput& input, CServerVideoOutput& output) {
  CActivity* activity = nullptr;
  if (alarm) {
    activity = new CAtyCrossSwitchWithAlarm(input.GetLocalID(), output.GetLocalID());
  } else {
    activity = new CAtyCrossSwitch(input.GetLocalID(), output.GetLocalID(), 0);
  }
  CDispatchUser* iface = FindOwnerLogin(setup, output.GetOwnerID());
  if (iface == nullptr) {
    activity->Release();
    return;
  }
  iface->Send(activity);
}

void CDoLastSwitchOnRGBH::Visit(CServerVideoOutput& output, bool /*addressed*/) {
  SendRoutingSwitch(m_setup, m_alarm, m_source, output);
}

// ---- the algorithm ----

bool CVRSimpleAlgorithm::Route(CDispatchSetup& setup, bool alarm, CServerVideoInput& camera,
                               CServerVideoOutput& monitor) {
  CServerVideoInput* source = &camera;
  if (!SameInterface(camera, monitor)) {
    CServerRemoteGroup* group = monitor.RemoteGroup.load();
    if (group == nullptr || !group->Active) return false;
    CServerVideoPath* path = nullptr;
    int32_t reach = -1;
    {
      CAutoLock<CServerVideoPathList> paths_lock(group->Paths);
      group->Paths.ForEach([&](CServerVideoPath* candidate) {
        if (path != nullptr) return;
        CAutoLock<CServerVideoPath> path_lock(*candidate);
        int32_t position = 0;
        bool usable = true;
        candidate->ForEach([&](CServerVideoLink* link) {
          if (!usable || path != nullptr) return;
          if (!IsPresent(setup, *link->Output)) {
            usable = false;
            return;
          }
          if (SameInterface(*link->Output, camera)) {
            path = candidate;
            reach = position;
          }
          ++position;
        });
      });
    }
    if (path == nullptr) return false;
    CAutoLock<CServerVideoPath> lock(*path);
    CServerVideoLink* step = path->LinkAt(0);
    source = step->Input;
    for (int32_t j = 1; j <= reach; ++j) {
      CServerVideoLink* next = path->LinkAt(j);
      SendRoutingSwitch(setup, alarm, *next->Input, *step->Output);
      step = next;
    }
    SendRoutingSwitch(setup, alarm, camera, *step->Output);
  }
  CDoLastSwitchOnRGBH last(setup, alarm, *source);
  ForEachRemoteGroupOutput(monitor, last);
  return true;
}

void CVRSimpleAlgorithm::Print() {
  DebugOutNotice("Algorithm: standard\n");
  DebugOutNotice("Remote groups:\n");
  {
    CAutoLock<CServerRemoteGroupList> lock(m_routing);
    m_routing.ForEach([](CServerRemoteGroup* group) {
      std::string line;
      AppendCut(line, "  %5s:", group->Name.c_str());
      group->ForEach([&](CServerVideoOutput* output) { AppendCut(line, " %3d", output->GetGlobalID()); });
      AppendCut(line, "%s", group->Active ? "\n" : " NOT ACTIVE\n");
      DebugOutNotice("%s", line.c_str());
    });
  }
  DebugOutNotice("Video pathes:\n");
  CAutoLock<CServerVideoPathList> lock(m_routing.Paths());
  m_routing.Paths().ForEach([](CServerVideoPath* path) {
    std::string line;
    AppendCut(line, "  %5s: (%5s)", path->Name.c_str(), path->Group->Name.c_str());
    path->ForEach([&](CServerVideoLink* link) {
      AppendCut(line, " (%2d <- %2d)", link->Input->GetGlobalID(), link->Output->GetGlobalID());
    });
    AppendCut(line, "%s", path->Active ? "\n" : " NOT ACTIVE\n");
    DebugOutNotice("%s", line.c_str());
  });
}

// ---- the routing ----

CServerVideoRouting::~CServerVideoRouting() { Clear(); }

void CServerVideoRouting::Rebuild(CServerServerSetup& setup) {
  Build(setup.VideoRouting, setup.VideoInputs(), setup.VideoOutputs(), SetupOwnerEnabled);
}

void CServerVideoRouting::Build(const CVR_SetupObject& model, TVideoInputList& inputs, TVideoOutputList& outputs,
                                const TOwnerEnabled& owner_enabled) {
  Clear();
  BuildGroups(model, outputs, owner_enabled);
  BuildPaths(model, inputs, outputs, owner_enabled);
  m_algorithm = std::make_unique<CVRSimpleAlgorithm>(*this);
}

void CServerVideoRouting::BuildGroups(const CVR_SetupObject& model, TVideoOutputList& outputs,
                                      const TOwnerEnabled& owner_enabled) {
  CAutoLock<CServerRemoteGroupList> list_lock(*this);
  for (int32_t i = 0; i < model.MonitorGroups.Count(); ++i) {
    const CVR_MonitorGroup& setup_group = *model.MonitorGroups.Group(i);
    auto* group = new CServerRemoteGroup(setup_group.ID, setup_group.Name);
    {
      CAutoLock<CServerRemoteGroup> group_lock(*group);
      for (int32_t k = 0; k < setup_group.VideoOutputs.Count(); ++k) {
        CServerVideoOutput* output = FindOutput(outputs, setup_group.VideoOutputs.GetAt(k));
        if (output == nullptr || output->RemoteGroup.load() != nullptr) {
          group->Valid = false;
          break;
        }
        output->AddRef();
        output->RemoteGroup.store(group);
        group->Add(output);
        if (group->LeadOutput == nullptr && output->IsEnabled()) group->LeadOutput = output;
      }
    }
    if (group->IsValid()) {
      Add(group);
      if (group->IsActive(owner_enabled)) {
        group->Active = true;
      } else {
        DebugOutError("Remote group '%s' (id %d) is not active!\n", group->Name.c_str(), group->ID);
      }
    } else {
      DebugOutError("Remote group '%s' (id %d) is invalid!\n", group->Name.c_str(), group->ID);
      ReleaseGroupMarks(*group);
      delete group;
    }
  }
}

void CServerVideoRouting::BuildPaths(const CVR_SetupObject& model, TVideoInputList& inputs,
                                     TVideoOutputList& outputs, const TOwnerEnabled& owner_enabled) {
  CAutoLock<CServerVideoPathList> list_lock(m_paths);
  for (int32_t i = 0; i < model.VideoPathes.Count(); ++i) {
    const CVR_VideoPath& setup_path = *model.VideoPathes.Path(i);
    CServerRemoteGroup* group = FindByID(setup_path.IDMG);
    if (group == nullptr) {
      DebugOutError("Video path '%s' (id %d) is invalid due to remote group!\n", setup_path.Name.c_str(),
                    setup_path.ID);
      continue;
    }
    auto* path = new CServerVideoPath(group, setup_path.ID, setup_path.Name);
    {
      CAutoLock<CServerVideoPath> path_lock(*path);
      for (int32_t k = setup_path.VideoLinks.Count() - 1; k >= 0; --k) {
        const CVR_VideoLink& setup_link = setup_path.VideoLinks.GetAt(k);
        CServerVideoOutput* output = FindOutput(outputs, setup_link.IDVO);
        CServerVideoInput* input = FindInput(inputs, setup_link.IDVI);
        if (output == nullptr || input == nullptr || output->RemoteGroup.load() != nullptr ||
            input->RoutingLine.load() || output->RoutingLine.load()) {
          path->Valid = false;
          break;
        }
        input->AddRef();
        output->AddRef();
        input->RoutingLine.store(true);
        output->RoutingLine.store(true);
        path->Add(new CServerVideoLink(input, output));
      }
    }
    if (path->IsValid()) {
      m_paths.Add(path);
      if (path->IsActive(owner_enabled)) {
        path->Active = true;
        CAutoLock<CServerVideoPathList> group_paths_lock(group->Paths);
        group->Paths.Add(path);
      } else {
        DebugOutError("Video path '%s' (id %d) is not active!\n", path->Name.c_str(), path->ID);
      }
    } else {
      DebugOutError("Video path '%s' (id %d) is invalid!\n", path->Name.c_str(), path->ID);
      ReleaseLinkMarks(*path);
      delete path;
    }
  }
}

void CServerVideoRouting::ReleaseGroupMarks(CServerRemoteGroup& group) {
  CAutoLock<CServerRemoteGroup> lock(group);
  group.ForEach([&](CServerVideoOutput* output) {
    output->RemoteGroup.store(nullptr);
    output->Release();
  });
  group.Clear();
  group.LeadOutput = nullptr;
}

void CServerVideoRouting::ReleaseLinkMarks(CServerVideoPath& path) {
  CAutoLock<CServerVideoPath> lock(path);
  path.ForEach([&](CServerVideoLink* link) {
    link->Input->RoutingLine.store(false);
    link->Output->RoutingLine.store(false);
    link->Input->Release();
    link->Output->Release();
  });
  path.Clear();
}

int32_t CServerVideoRouting::Clear() {
  m_algorithm.reset();
  int32_t groups = 0;
  {
    CAutoLock<CServerRemoteGroupList> lock(*this);
    while (CServerRemoteGroup* group = TakeOne()) {
      ReleaseGroupMarks(*group);
      delete group;
      ++groups;
    }
  }
  CAutoLock<CServerVideoPathList> lock(m_paths);
  m_paths.ForEach([&](CServerVideoPath* path) { ReleaseLinkMarks(*path); });
  m_paths.Clear();
  return groups;
}

void CServerVideoRouting::Print() {
  DebugOutNotice("%s", kDashLine);
  DebugOutNotice("VIDEO ROUTING\n");
  if (m_algorithm != nullptr) m_algorithm->Print();
  DebugOutNotice("%s", kDashLine);
}

CServerVideoRouting& ServerVideoRouting() {
  static CServerVideoRouting routing;
  return routing;
}

bool SetupOwnerEnabled(const TRessource& resource) {
  const auto* iface = dynamic_cast<const CKC0_SO_Interface*>(resource.GetOwner());
  if (iface == nullptr || !iface->IsEnabled()) return false;
  const CKC0_SO_Client* client = iface->GetClient();
  return client != nullptr && client->IsEnabled();
}
