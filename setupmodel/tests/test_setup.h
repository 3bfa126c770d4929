// Test stand-ins for the setup parts that are built elsewhere: the owners of
// resources (device interfaces, the server's own interface) and a setup that
// reads and writes the resource parts of a setup tree in the setup's layout.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setupmodel/resource_list.h"
#include "setupmodel/setup_ressources.h"

// An owner with a user id; counts the owners alive, so that a test can see that
// a setup released every reference cycle.
class TTestOwner : public TRessourceOwner {
 public:
  explicit TTestOwner(int64_t id, TSetupRessources* setup = nullptr) : m_id(id), m_setup(setup) { ++Alive(); }
  ~TTestOwner() override { --Alive(); }
  int64_t GetUserID() const override { return m_id; }
  TSetupRessources* GetOwnerSetup() const override { return m_setup; }

  static std::atomic<int>& Alive() {
    static std::atomic<int> alive{0};
    return alive;
  }

 private:
  int64_t m_id;
  TSetupRessources* m_setup;
};

// A device interface of the kinds that hold resources: type 9 a video matrix
// (its own inputs, outputs and contacts), type 5 a keyboard (links to inputs
// and outputs, its own contacts and illuminators), type 10 a sensor unit.
class TTestInterface : public TTestOwner {
 public:
  TTestInterface(int64_t id, int32_t type, TSetupRessources* setup)
      : TTestOwner(id, setup),
        m_type(type),
        Inputs(this),
        Outputs(this),
        InputContacts(this),
        OutputContacts(this),
        Illuminators(this),
        InputLinks(this),
        OutputLinks(this),
        Sensors(this) {}

  // Reads the interface's lists from its node.
  void LoadOwn(const TQsmRegNode& node) {
    ForEachList([&](const char* name, auto& list) {
      if (const TQsmRegNode* child = node.OpenKey(name)) list.LoadFromNode(*child);
    });
  }
  void SaveOwn(TQsmRegNode& node) {
    node.WriteInt64("InterfaceID", GetUserID());
    node.WriteInt("Type", m_type);
    ForEachList([&](const char* name, auto& list) {
      if (TQsmRegNode* child = node.OpenKey(name, true)) list.SaveNumbered(*child);
    });
  }
  void ResolveReferences() {
    InputLinks.ResolveAll();
    OutputLinks.ResolveAll();
    Sensors.ResolveAll();
  }
  void ReleaseReferences() {
    OutputLinks.ReleaseAll();
    InputLinks.ReleaseAll();
    Sensors.ReleaseAll();
    Inputs.ReleaseAll();
    Outputs.ReleaseAll();
    InputContacts.ReleaseAll();
    OutputContacts.ReleaseAll();
    Illuminators.ReleaseAll();
  }

  template <typename Fn>
  void ForEachList(Fn fn) {
    switch (m_type) {
      case 9:
        fn("VideoInputs", Inputs);
        fn("VideoOutputs", Outputs);
        fn("InputContacts", InputContacts);
        fn("OutputContacts", OutputContacts);
        break;
      case 5:
        fn("VideoInputs", InputLinks);
        fn("VideoOutputs", OutputLinks);
        fn("Contacts", InputContacts);
        fn("Illuminators", Illuminators);
        break;
      case 10:
        fn("Sensors", Sensors);
        break;
      default:
        break;
    }
  }

  int32_t m_type;
  TLocalVideoInputList Inputs;
  TLocalVideoOutputList Outputs;
  TLocalInputContactList InputContacts;
  TLocalOutputContactList OutputContacts;
  TLocalIlluminatorList Illuminators;
  TVideoInputLinkList InputLinks;
  TVideoOutputLinkList OutputLinks;
  TVideoSensorList Sensors;
};

// The resource parts of a setup, read and written in the setup's order and
// layout; the device interfaces sit in "Clients"/"TaviIO"/<client>/<interface>.
class TTestSetup : public TSetupRessources {
 public:
  explicit TTestSetup(const TRessourceFactory* factory = nullptr) : TSetupRessources(NewServerInterface(), factory) {
    Context()->Release();  // the setup holds its own reference
  }
  ~TTestSetup() override {
    for (auto& [client, iface] : m_interfaces) {
      iface->ReleaseReferences();
      iface->Release();
    }
    ReleaseRessources();
  }

  void Load(const TQsmRegNode& root) {
    if (const TQsmRegNode* io = OpenPath(root, {"Clients", "TaviIO"})) {
      ForEachChildNode(*io, [&](const TQsmRegNode& client) {
        ForEachChildNode(client, [&](const TQsmRegNode& node) {
          int64_t id = 0;
          int32_t type = 0;
          if (!node.ReadInt64("InterfaceID", id) || !node.ReadInt("Type", type)) return;
          auto* iface = new TTestInterface(id, type, this);
          iface->LoadOwn(node);
          m_interfaces.push_back({client.Name() + "/" + node.Name(), iface});
        });
      });
    }
    const TQsmRegNode* res = root.OpenKey("Ressources");
    LoadList(res, "RightProfiles", RightProfiles());
    for (auto& entry : m_interfaces) entry.second->ResolveReferences();
    LoadList(&root, "Events", Events());
    LoadList(res, "ReportTexts", ReportTexts());
    LoadList(res, "Tours", CameraTours());
    LoadList(res, "Cycles", MonitorCycles());
    LoadList(res, "StateProfiles", StateProfiles());
    LoadList(&root, "SystemTimer", SystemTimers());
    LoadList(&root, "MonitorGroups", MonitorGroups());
    LoadList(&root, "Alarms", Alarms());
    ResolveRessources();
  }

  void Save(TQsmRegNode& root) {
    if (!m_interfaces.empty()) {
      TQsmRegNode* io = root.OpenKey("Clients", true)->OpenKey("TaviIO", true);
      for (auto& [path, iface] : m_interfaces) {
        const size_t slash = path.find('/');
        TQsmRegNode* client = io->OpenKey(path.substr(0, slash), true);
        iface->SaveOwn(*client->OpenKey(path.substr(slash + 1), true));
      }
    }
    TQsmRegNode* res = root.OpenKey("Ressources", true);
    SaveList(*res, "ReportTexts", ReportTexts());
    SaveList(*res, "Tours", CameraTours());
    SaveList(*res, "Cycles", MonitorCycles());
    SaveList(*res, "RightProfiles", RightProfiles());
    SaveList(*res, "StateProfiles", StateProfiles());
    SaveList(root, "Events", Events());
    SaveList(root, "MonitorGroups", MonitorGroups());
    SaveList(root, "Alarms", Alarms());
    SaveList(root, "SystemTimer", SystemTimers());
  }

  TTestInterface* Interface(const std::string& path) {
    for (auto& entry : m_interfaces)
      if (entry.first == path) return entry.second;
    return nullptr;
  }

  static TRessourceOwner* NewServerInterface() { return new TTestOwner(0x7fff0000); }

 private:
  static const TQsmRegNode* OpenPath(const TQsmRegNode& root, std::initializer_list<const char*> names) {
    const TQsmRegNode* node = &root;
    for (const char* name : names) {
      if (node == nullptr) return nullptr;
      node = node->OpenKey(name);
    }
    return node;
  }
  static void LoadList(const TQsmRegNode* parent, const char* name, TRessourceList& list) {
    const TQsmRegNode* node = parent != nullptr ? parent->OpenKey(name) : nullptr;
    if (node != nullptr) list.LoadFromNode(*node);
  }
  static void SaveList(TQsmRegNode& parent, const char* name, TRessourceList& list) {
    if (TQsmRegNode* node = parent.OpenKey(name, true)) list.SaveNumbered(*node);
  }

  std::vector<std::pair<std::string, TTestInterface*>> m_interfaces;
};
