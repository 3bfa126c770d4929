/*
 * Assembles the whole configuration, loads it from a registry tree, saves it back and carries
 * runtime state from a replaced setup into its successor. Load reads users and devices first, then
 * the lists and settings parts, and finally resolves references and matches the time range
 * options, because those steps need everything else in place. Save builds the same layout and
 * throws when a node cannot be created. When a setup goes live, TakeOverRuntimeState pairs the
 * resources of both setups, binds the mapping rules and lets the factory apply the result. The
 * server's own client and interface must outlive the resource lists that use them.
 */
#include "setupmodel/server_setup.h"

#include <mutex>

#include "base/debug_out.h"
#include "setupmodel/users.h"

// ---- the server's own client and interface ----

CServerClient::CServerClient(CServerSetupObject* setup) : CKC0_SO_Client(setup, 0, 0, "Server", "--", "--") {
  SetPassword("--");
}

CServerInterface::CServerInterface(CServerClient* client)
    : CKC0_SO_Interface(client, 0, 0, "ServerInterface", "--", "--", 0, 0) {}

void CServerInterface::SaveOwn(TQsmRegNode& node) { node.WriteInt("Priority", Priority); }
void CServerInterface::LoadOwn(const TQsmRegNode& node) { node.ReadInt("Priority", Priority); }

namespace setup_detail {
// Client is declared before Interface, so it is already built when the interface's constructor
// receives it.
TServerSelf::TServerSelf(CServerSetupObject* setup)
    : Client(new CServerClient(setup)), Interface(new CServerInterface(Client)) {}

TServerSelf::~TServerSelf() {
  // The interface lets go of the client while the client still exists; then both references are
  // given up in the reverse order of their creation.
  Interface->DetachClient();
  Interface->Release();
  Client->Release();
}
}  // namespace setup_detail

// ---- factories ----

namespace {
// Keeps "NamedActions" and "MappingRules" as they were read.
class TStoredActionLists : public TSetupActionLists {
 public:
  void LoadNamedActions(const TQsmRegNode* node) override { m_named.Load(node); }
  void LoadMappingRules(const TQsmRegNode* node) override { m_rules.Load(node); }
  void SaveNamedActions(TQsmRegNode& node) override { m_named.Save(node); }
  void SaveMappingRules(TQsmRegNode& node) override { m_rules.Save(node); }

 private:
  TStoredSetupNode m_named{"NamedActions"};
  TStoredSetupNode m_rules{"MappingRules"};
};
}  // namespace

std::unique_ptr<TSetupActionLists> TServerSetupFactory::NewActionLists() const {
  return std::make_unique<TStoredActionLists>();
}

const TServerSetupFactory& DefaultServerSetupFactory() {
  // Built once on first use and shared by every setup that was given no factory of its own.
  static const TServerSetupFactory factory;
  return factory;
}

// ---- CServerSetupObject ----

namespace {
// Hands out a reference, which the setup keeps; a factory passed in must live as long as the
// setup.
const TServerSetupFactory& FactoryOrDefault(const TServerSetupFactory* factory) {
  return factory != nullptr ? *factory : DefaultServerSetupFactory();
}

TQsmRegNode* Create(TQsmRegNode& parent, const char* name) {
  TQsmRegNode* node = parent.OpenKey(name, true);
  // Throwing here ends a save at the first missing node instead of leaving out a part silently.
  if (node == nullptr) throw EQsmRegistry(setfile::kErrorNodeExpected);
  return node;
}

// A missing parent or node leaves the list as it is.
void LoadList(const TQsmRegNode* parent, const char* name, TRessourceList& list) {
  if (parent == nullptr) return;
  if (const TQsmRegNode* node = parent->OpenKey(name)) list.LoadFromNode(*node);
}

template <class Part>
void LoadPart(const TQsmRegNode& parent, const char* name, Part& part) {
  // Unlike LoadList, this calls the part even when its node is missing; the part gets null and
  // must cope with it, as the two server lists do by returning at once.
  part.Load(parent.OpenKey(name));
}

template <class Part>
void SavePart(TQsmRegNode& parent, const char* name, const Part& part) {
  part.Save(*Create(parent, name));
}
}  // namespace

// The base order matters: TServerSelf comes first, so Interface is valid when the resource lists
// and the member initialisers in the class take it. m_factory is declared before m_actionLists and
// is therefore bound when NewActionLists is called.
CServerSetupObject::CServerSetupObject(const TServerSetupFactory* factory)
    : TServerSelf(this),
      TSetupRessources(Interface, &FactoryOrDefault(factory)),
      m_factory(FactoryOrDefault(factory)),
      m_users(this),
      m_actionLists(m_factory.NewActionLists()) {}

// The contents are released here while all members still exist. The bases are destroyed afterwards
// in reverse order, so the server's client and interface go last, after the resource lists.
CServerSetupObject::~CServerSetupObject() {
  m_users.ReleaseAll();
  ReleaseRessources();
  QsmIIServers.ReleaseAll();
  QsmIIEventTypes.ReleaseAll();
}

// Loading and saving both run through this one sequence, so a part added here is covered by both.
template <typename Fn>
void CServerSetupObject::ForEachSettingsPart(Fn fn) {
  fn(TTaviMrvServerSetupObject::kNodeName, MrvServers);
  fn(TTaviPlavikServerSetupObject::kNodeName, PlavikServers);
  fn(TTaviVirtualPTZ::kNodeName, VirtualPTZ);
  fn(TTaviOPCSettings::kNodeName, OPCSettings);
  fn(TTaviRedundancySetupObject::kNodeName, Redundancy);
  fn(TTaviTRAVOSettings::kNodeName, TRAVOSettings);
  fn(TSpecialPrioritySettings::kNodeName, PrioritySettings);
  fn(CVR_SetupObject::kNodeName, VideoRouting);
}

void CServerSetupObject::LoadFromTree(const TQsmRegistry& tree) { Load(tree.Root()); }

void CServerSetupObject::SaveToTree(TQsmRegistry& tree) { Save(tree.Root()); }

void CServerSetupObject::SaveToStream(TRegStream& stream) {
  try {
    TQsmRegistry tree(kRootName);
    Save(tree.Root());
    // Reached only after a complete Save: if building the tree fails, nothing has been written to
    // the stream.
    tree.Write(stream);
  } catch (const std::exception& e) {
    DebugOutError("Saving the setup failed: %s\n", e.what());
  } catch (...) {
    DebugOutError("Saving the setup failed\n");
  }
}

void CServerSetupObject::Load(const TQsmRegNode& root) {
  if (CSysAdmin* admin = m_users.GetSysAdmin()) admin->LoadSysAdmin(root);
  const TQsmRegNode* users = root.OpenKey("Users");
  const TQsmRegNode* clients = root.OpenKey("Clients");
  // Both nodes are needed; if either is missing, neither users nor clients are loaded.
  if (users != nullptr && clients != nullptr) {
    // The interfaces hand their resources to the device lists in one load each.
    TRessourceListLoad loads[] = {TRessourceListLoad(VideoInputs()), TRessourceListLoad(VideoOutputs()),
                                  TRessourceListLoad(InputContacts()), TRessourceListLoad(OutputContacts()),
                                  TRessourceListLoad(Illuminators())};
    m_users.Load(*users, *clients);
  }
  const TQsmRegNode* ressources = root.OpenKey("Ressources");
  // The right profiles are read ahead of the other resources so that they exist when ResolveAll
  // runs on the users.
  LoadList(ressources, "RightProfiles", RightProfiles());
  m_users.ResolveAll();
  LoadList(&root, "Events", Events());
  LoadRessources(root);

  m_actionLists->LoadNamedActions(root.OpenKey("NamedActions"));
  m_actionLists->LoadMappingRules(root.OpenKey("MappingRules"));
  LoadList(&root, "SystemTimer", SystemTimers());
  LoadList(&root, "MonitorGroups", MonitorGroups());
  LoadList(&root, "Alarms", Alarms());
  LoadList(&root, "QsmIIServer", QsmIIServers);
  ForEachSettingsPart([&](const char* name, auto& part) { LoadPart(root, name, part); });

  if (const TQsmRegNode* globals = root.OpenKey("Globals")) {
    if (const TQsmRegNode* node = globals->OpenKey(CGenericRights::kNodeName)) GenericRights.Load(*node);
    if (const TQsmRegNode* node = globals->OpenKey(CTimeRangeOptions::kNodeName)) TimeRangeOptions.Load(*node);
    if (const TQsmRegNode* node = globals->OpenKey(TServerInternals::kNodeName)) Internals.Load(*node);
    LogData.ReadFromRegistry(globals->OpenKey("LogData"), m_factory.MrvCatalogue(), m_factory.PlxCatalogue());
  } else {
    // Without "Globals" the log data is still read, from null, so that it receives the two
    // catalogues; the other global settings keep their present values.
    LogData.ReadFromRegistry(nullptr, m_factory.MrvCatalogue(), m_factory.PlxCatalogue());
  }
  ResolveRessources();
  // Has to come last: it compares the time ranges read by LoadRessources with the options read
  // from "Globals".
  MatchTimeRangeOptions();
}

void CServerSetupObject::LoadRessources(const TQsmRegNode& root) {
  const TQsmRegNode* ressources = root.OpenKey("Ressources");
  LoadList(ressources, "ReportTexts", ReportTexts());
  LoadList(ressources, "Tours", CameraTours());
  LoadList(ressources, "Cycles", MonitorCycles());
  // LoadList accepts a null parent, but the parts below need a real node to start from.
  if (ressources == nullptr) return;
  LoadPart(*ressources, "EventRelations", EventRelations);
  LoadPart(*ressources, TTaviConditionsSetupObject::kNodeName, SpecialConditions);
  LoadList(ressources, "StateProfiles", StateProfiles());
  // Takes the "Ressources" node itself rather than a child opened here, and so does its Save.
  TimeRanges.Load(ressources);
}

void CServerSetupObject::Save(TQsmRegNode& root) {
  if (CSysAdmin* admin = m_users.GetSysAdmin()) admin->Save(root);
  m_users.Save(*Create(root, "Users"), *Create(root, "Clients"));
  SaveRessources(root);

  Events().SaveNumbered(*Create(root, "Events"));
  MonitorGroups().SaveNumbered(*Create(root, "MonitorGroups"));
  Alarms().SaveNumbered(*Create(root, "Alarms"));
  QsmIIServers.SaveNumbered(*Create(root, "QsmIIServer"));
  ForEachSettingsPart([&](const char* name, auto& part) { SavePart(root, name, part); });
  SystemTimers().SaveNumbered(*Create(root, "SystemTimer"));
  m_actionLists->SaveMappingRules(*Create(root, "MappingRules"));
  m_actionLists->SaveNamedActions(*Create(root, "NamedActions"));

  TQsmRegNode* globals = Create(root, "Globals");
  SavePart(*globals, CGenericRights::kNodeName, GenericRights);
  SavePart(*globals, CTimeRangeOptions::kNodeName, TimeRangeOptions);
  LogData.WriteToRegistry(Create(*globals, "LogData"));
  SavePart(*globals, TServerInternals::kNodeName, Internals);
}

void CServerSetupObject::SaveRessources(TQsmRegNode& root) {
  TQsmRegNode* ressources = Create(root, "Ressources");
  ReportTexts().SaveNumbered(*Create(*ressources, "ReportTexts"));
  CameraTours().SaveNumbered(*Create(*ressources, "Tours"));
  MonitorCycles().SaveNumbered(*Create(*ressources, "Cycles"));
  SavePart(*ressources, "EventRelations", EventRelations);
  SavePart(*ressources, TTaviConditionsSetupObject::kNodeName, SpecialConditions);
  TimeRanges.Save(*ressources);
  RightProfiles().SaveNumbered(*Create(*ressources, "RightProfiles"));
  StateProfiles().SaveNumbered(*Create(*ressources, "StateProfiles"));
}

void CServerSetupObject::MatchTimeRangeOptions() {
  const TTimeRangeList ranges = TimeRanges.TimeRanges;
  // The lock spans both the removal and the adding, so nobody who takes it sees the options half
  // matched. With options for 1 and 9 and time ranges 1 and 2, option 9 goes and options for 2 and
  // for the rest of time are added.
  TimeRangeOptions.Lock();
  // Runs backwards so that a removal does not shift entries still to be visited. The test before
  // the decrement ends the unsigned counter at 0: a count of 3 visits 2, 1, 0.
  for (size_t i = TimeRangeOptions.Count(); i-- > 0;) {
    const int64_t id = TimeRangeOptions.At(i).GlobalID;
    TTimeRange* range = nullptr;
    // The rest of time is no entry that the list has to know, so its option is kept without a
    // lookup.
    if (id != REST_OF_TIME_ID && !ranges.FindByID(id, range)) TimeRangeOptions.RemoveAt(i);
  }
  auto addMissing = [this](int64_t id) {
    // An existing option keeps its settings; only missing ones get the defaults below.
    if (TimeRangeOptions.Find(id) != nullptr) return;
    CTimeRangeOptionItem item;
    item.GlobalID = id;
    item.UnconditionalChange = true;
    item.DeleteDatabaseQueue = false;
    TimeRangeOptions.Add(item);
  };
  for (int32_t i = 0; i < ranges.Count(); ++i) addMissing(ranges.At(i)->TimeRangeID);
  addMissing(REST_OF_TIME_ID);
  TimeRangeOptions.Unlock();
}

// ---- CServerServerSetup ----

void TakeOverRuntimeStates(TRessourceList& newList, TRessourceList& oldList) {
  // Two lists of one kind: taken together (lock_order.h).
  std::scoped_lock both(newList, oldList);
  // A merge of two sorted sequences, which relies on First and Next delivering ascending global
  // ids. With new ids 3, 5, 8 and old ids 5, 6, 8, the walk passes over 3, pairs 5, passes over 6
  // and pairs 8.
  int32_t i = newList.First();
  int32_t j = oldList.First();
  while (i >= 0 && j >= 0) {
    TRessource* now = newList.At(i);
    TRessource* before = oldList.At(j);
    if (now->GetGlobalID() < before->GetGlobalID()) {
      i = newList.Next(i);
    } else if (before->GetGlobalID() < now->GetGlobalID()) {
      j = oldList.Next(j);
    } else {
      // The same id under another owner is a different resource: it takes over nothing, and both
      // sides still move on.
      if (now->GetOwnerID() == before->GetOwnerID()) {
        // Resources that do not implement the carrier interface are passed over.
        if (auto* carrier = dynamic_cast<TRuntimeStateCarrier*>(now)) carrier->TakeOverRuntimeState(*before);
      }
      i = newList.Next(i);
      j = oldList.Next(j);
    }
  }
}

void ReinitialiseRuntimeStates(TRessourceList& list) {
  TRessourceListLock lock(list);
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
    if (auto* carrier = dynamic_cast<TRuntimeStateCarrier*>(list.At(i))) carrier->ReinitialiseRuntime();
  }
}

void CServerServerSetup::TakeOverRuntimeState(CServerServerSetup& old) {
  DebugOut("*****************************\n");
  DebugOut("*** UPDATING SETUP OBJECT ***\n");
  DebugOut("*****************************\n");
  {
    // Only the active id comes over. The previous id of a new setup stays -1 until
    // SetActiveTimeRange is first called.
    CAutoCriticalSection lock(m_timeRangeLock);
    m_activeTimeRange = old.GetActiveTimeRange();
  }
  TakeOverRuntimeStates(VideoInputs(), old.VideoInputs());
  TakeOverRuntimeStates(VideoOutputs(), old.VideoOutputs());
  TakeOverRuntimeStates(InputContacts(), old.InputContacts());
  TakeOverRuntimeStates(OutputContacts(), old.OutputContacts());
  TakeOverRuntimeStates(SystemTimers(), old.SystemTimers());
  TakeOverRuntimeStates(Events(), old.Events());
  // Events, alarms and monitor groups are re-initialised right after their takeover, so the step
  // sees the state taken over. It also reaches entries that had no predecessor.
  ReinitialiseRuntimeStates(Events());
  TakeOverRuntimeStates(Alarms(), old.Alarms());
  ReinitialiseRuntimeStates(Alarms());
  TakeOverRuntimeStates(MonitorGroups(), old.MonitorGroups());
  ReinitialiseRuntimeStates(MonitorGroups());
  EventRelations.TakeOverResults(old.EventRelations);
  // The rules are bound once the resources have their state, and before the factory applies the
  // setup.
  ActionLists().BindMappingRules();
  ServerFactory().ApplyToServer(*this);
}

int64_t CServerServerSetup::GetActiveTimeRange() const {
  CAutoCriticalSection lock(m_timeRangeLock);
  return m_activeTimeRange;
}

void CServerServerSetup::SetActiveTimeRange(int64_t id) {
  CAutoCriticalSection lock(m_timeRangeLock);
  // The old id must be saved before it is overwritten. Starting at -1, setting 4 and then 7 leaves
  // 4 as previous and 7 as active; setting 7 again makes both 7.
  m_previousTimeRange = m_activeTimeRange;
  m_activeTimeRange = id;
}

int64_t CServerServerSetup::GetPreviousTimeRangeID() const {
  CAutoCriticalSection lock(m_timeRangeLock);
  return m_previousTimeRange;
}

int64_t CServerServerSetup::GetPreviousTimeRange(std::string& name) const {
  // The lock is held just for fetching the id; the name is looked up after it is released. An id
  // without a time range in this setup is still returned, with the name for unknown ones.
  const int64_t id = GetPreviousTimeRangeID();
  TTimeRange* range = nullptr;
  if (id == REST_OF_TIME_ID)
    name = kRestOfTimeName;
  else if (TimeRanges.TimeRanges.FindByID(id, range))
    name = range->Name;
  else
    name = kUnknownTimeRangeName;
  return id;
}
