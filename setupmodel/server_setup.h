// CServerSetupObject: the whole configuration as objects, loaded from and saved
// into a TQsmRegistry tree under the root "Halcyra Parameters". CServerServerSetup
// adds the active time range and takes over the runtime state of the setup it
// replaces.
//
// Layout under the root: "SysAdmin", "Users", "Clients", "Ressources" (with
// "RightProfiles", "StateProfiles", "ReportTexts", "Tours", "Cycles",
// "EventRelations", "SpecialConditions", "TIMERANGES"), "Events",
// "NamedActions", "MappingRules", "SystemTimer", "MonitorGroups", "Alarms",
// "QsmIIServer", "TaviMrvServer", "TaviPlavikServer", "TaviMrvPTZChannels",
// "TaviOPC", "Redundancy", "TRAVO", "Priority", "VideoRouting" and "Globals"
// (with "GenericRights", "TimeRangeOptions", "Internals", "LogData").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/critical_section.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/conditions_setup.h"
#include "setupmodel/log_settings.h"
#include "setupmodel/plugin_settings.h"
#include "setupmodel/qsm_servers.h"
#include "setupmodel/server_list_setup.h"
#include "setupmodel/setup_globals.h"
#include "setupmodel/relations.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/time_ranges.h"
#include "setupmodel/user_list.h"
#include "setupmodel/video_routing_setup.h"

// The server's own client inside the setup: never saved, never looked up.
class CServerClient : public CKC0_SO_Client {
 public:
  explicit CServerClient(CServerSetupObject* setup);
  void ResolveReferences() override {}
  void ReleaseReferences() override {}
  void Save(TQsmRegNode& /*node*/) override {}
  void SaveClientPart(TQsmRegNode& /*clients*/) override {}
  CKC0_SO_Interface* CreateInterface(int32_t, int64_t, std::string, std::string, std::string) override {
    return nullptr;
  }
};

// The server's own interface: the owner of every resource that belongs to no
// device interface.
class CServerInterface : public CKC0_SO_Interface {
 public:
  explicit CServerInterface(CServerClient* client);
  void ResolveReferences() override {}
  void ReleaseReferences() override {}
  void Save(TQsmRegNode& /*node*/) override {}
  // The single value "Priority".
  void SaveOwn(TQsmRegNode& node) override;
  void LoadOwn(const TQsmRegNode& node) override;

  int32_t Priority = 0;
};

// Named actions and mapping rules. The match library provides the real lists;
// the default keeps both nodes as they were read.
class TSetupActionLists {
 public:
  virtual ~TSetupActionLists() = default;
  virtual void LoadNamedActions(const TQsmRegNode* node) = 0;
  virtual void LoadMappingRules(const TQsmRegNode* node) = 0;
  virtual void SaveNamedActions(TQsmRegNode& node) = 0;
  virtual void SaveMappingRules(TQsmRegNode& node) = 0;
  // Binds the mapping rules to the named actions (a new setup goes live).
  virtual void BindMappingRules() {}
};

class CServerServerSetup;

// Builds the objects of a setup: resources (TRessourceFactory) and the action
// lists; the server also applies a setup that goes live to its global settings.
class TServerSetupFactory : public TRessourceFactory {
 public:
  virtual std::unique_ptr<TSetupActionLists> NewActionLists() const;
  // The last step of TakeOverRuntimeState: the action log settings and the
  // server internals of the new setup take effect. Nothing here.
  virtual void ApplyToServer(CServerServerSetup& /*setup*/) const {}
  // The action catalogues of the recording product and of the platform that the
  // log settings list; none here.
  virtual const TForeignActionCatalogue* MrvCatalogue() const { return nullptr; }
  virtual const TForeignActionCatalogue* PlxCatalogue() const { return nullptr; }
};

const TServerSetupFactory& DefaultServerSetupFactory();

// Runtime state that a resource of a new setup takes over from its predecessor.
// The server's runtime classes implement it; configuration classes do not.
class TRuntimeStateCarrier {
 public:
  virtual ~TRuntimeStateCarrier() = default;
  virtual void TakeOverRuntimeState(TRessource& old) = 0;
  virtual void ReinitialiseRuntime() {}
};

namespace setup_detail {
// Holds the server's own client and interface; built before the resource lists,
// whose context the interface is.
struct TServerSelf {
  explicit TServerSelf(CServerSetupObject* setup);
  ~TServerSelf();
  TServerSelf(const TServerSelf&) = delete;
  TServerSelf& operator=(const TServerSelf&) = delete;

  CServerClient* Client;
  CServerInterface* Interface;
};
}  // namespace setup_detail

class CServerSetupObject : private setup_detail::TServerSelf, public TSetupRessources {
 public:
  static constexpr const char* kRootName = "Halcyra Parameters";

  // Every part with its defaults; factory: none for the default.
  explicit CServerSetupObject(const TServerSetupFactory* factory = nullptr);
  // Breaks the references between users, profiles and resources, then frees all.
  ~CServerSetupObject() override;

  // Load from / Save into the tree's root.
  void LoadFromTree(const TQsmRegistry& tree);
  void SaveToTree(TQsmRegistry& tree);
  // Saves into a new tree and writes it to the stream; swallows every exception.
  void SaveToStream(TRegStream& stream);
  // Raises the tree's and the lists' errors.
  void Load(const TQsmRegNode& root);
  // Adds and overwrites; done into a new tree.
  void Save(TQsmRegNode& root);

  CServerClient& ServerClient() const { return *Client; }
  CServerInterface& ServerInterface() const { return *Interface; }
  CUserList& Users() { return m_users; }
  TSetupActionLists& ActionLists() { return *m_actionLists; }
  const TServerSetupFactory& ServerFactory() const { return m_factory; }

  CGenericRights GenericRights;
  CTimeRangeOptions TimeRangeOptions;
  TTimeRanges TimeRanges;
  TServerInternals Internals;
  CSetupLogInfoList LogData;
  CRelationList EventRelations{*this};
  TTaviConditionsSetupObject SpecialConditions;
  // The Quasmere II servers (node "QsmIIServer") and all their event types.
  CQsmIIEventTypList QsmIIEventTypes{Interface, this, nullptr, nullptr};
  CQsmIIServerList QsmIIServers{Interface, this, &QsmIIEventTypes};
  CVR_SetupObject VideoRouting{VideoInputs(), VideoOutputs()};
  TTaviMrvServerSetupObject MrvServers;
  TTaviPlavikServerSetupObject PlavikServers;
  TTaviVirtualPTZ VirtualPTZ;
  TTaviOPCSettings OPCSettings;
  TTaviRedundancySetupObject Redundancy;
  TTaviTRAVOSettings TRAVOSettings;
  TSpecialPrioritySettings PrioritySettings;

  // Removes options of unknown time ranges and adds the missing ones (and 0).
  void MatchTimeRangeOptions();

 protected:
  // fn(node name, part) for the parts below the root from "TaviMrvServer" to
  // "VideoRouting", in the order they are read and written.
  template <typename Fn>
  void ForEachSettingsPart(Fn fn);
 private:
  void LoadRessources(const TQsmRegNode& root);
  void SaveRessources(TQsmRegNode& root);

  const TServerSetupFactory& m_factory;
  CUserList m_users;
  std::unique_ptr<TSetupActionLists> m_actionLists;
};

class CServerServerSetup : public CServerSetupObject {
 public:
  static constexpr const char* kRestOfTimeName = "rest of time";
  static constexpr const char* kUnknownTimeRangeName = "unknown time range";

  using CServerSetupObject::CServerSetupObject;

  // Run on the new setup under the exclusive setup lock: the active time range
  // and the runtime state of matching resources come over from old.
  virtual void TakeOverRuntimeState(CServerServerSetup& old);

  int64_t GetActiveTimeRange() const;
  // The active id becomes the previous one, id the active one.
  void SetActiveTimeRange(int64_t id);
  int64_t GetPreviousTimeRangeID() const;
  // The previous id and its name ("rest of time" for 0, the time range's name,
  // else "unknown time range").
  int64_t GetPreviousTimeRange(std::string& name) const;

 private:
  mutable CXCriticalSection m_timeRangeLock;
  int64_t m_activeTimeRange = -1;
  int64_t m_previousTimeRange = -1;
};

// Walks both lists in global-id order; a resource of the new list takes over the
// runtime state of the old one with the same global id and the same owner id.
void TakeOverRuntimeStates(TRessourceList& newList, TRessourceList& oldList);
// Re-initialises the runtime state of every resource of the list.
void ReinitialiseRuntimeStates(TRessourceList& list);
