// A setup built in code for the reference checks and removals: one I/O client
// with a matrix (Brillax III), a TaviTel and a QL-40 interface, and helpers
// that add resources and the objects that refer to them.
#pragma once

#include <memory>
#include <string>

#include "setupmodel/alarm.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/events.h"
#include "setupmodel/monitor_group.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/relations.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/state_profile.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/users.h"
#include "setupmodel/video_resource.h"

namespace reference_test {

struct TReferenceSetup {
  CServerSetupObject setup;
  CServerInterface& own = setup.ServerInterface();
  CTIO_SO_Client* client = new CTIO_SO_Client(&setup, 10, "IO", "", "");
  CBrillaxIIIInterface* matrix = nullptr;
  CTaviTelInterface* tavitel = nullptr;
  CQL40Interface* ql40 = nullptr;

  TReferenceSetup() {
    setup.Users().AddUser(client, true);
    matrix = Interface(new CBrillaxIIIInterface(client, 100, "Matrix", "", ""));
    tavitel = Interface(new CTaviTelInterface(client, 101, "Tel", "", ""));
    ql40 = Interface(new CQL40Interface(client, 102, "QL", "", ""));
  }

  template <class T>
  T* Interface(T* iface) {
    AddInterface(client->Interfaces(), iface);
    return iface;
  }

  TVideoInput* Camera(int32_t id) {
    auto* input = new TVideoInput(matrix, id, id, "Cam " + std::to_string(id), "", true, false, 0, false, 0);
    matrix->VideoInputs.Add(input);
    return input;
  }
  TVideoOutput* Monitor(int32_t id) {
    auto* output = new TVideoOutput(matrix, id, id, "Mon " + std::to_string(id), "", true);
    matrix->VideoOutputs.Add(output);
    return output;
  }
  TOutputContact* Relay(int32_t id) {
    auto* contact = new TOutputContact(matrix, id, id, "Relay " + std::to_string(id), "", true, 0, 0, 0);
    matrix->OutputContacts.Add(contact);
    return contact;
  }
  // A TaviTel link to the camera (with the PTZ role when asked).
  TVideoInputLink* TelLink(TVideoInput* camera, int32_t localId, bool ptz) {
    auto* link = new TVideoInputLink(tavitel, localId, camera->GetGlobalID(), true, ptz);
    tavitel->VideoInputLinks.AddLink(link);
    link->ResolveReferences();
    return link;
  }
  TVideoOutputLink* MDaskLink(TVideoOutput* monitor, int32_t localId) {
    auto* link = new TVideoOutputLink(tavitel, localId, monitor->GetGlobalID(), true);
    tavitel->VideoOutputLinks.AddLink(link);
    link->ResolveReferences();
    return link;
  }
  TVideoSensor* Sensor(TVideoInput* camera, int32_t localId) {
    auto* sensor = new TVideoSensor(ql40, localId, camera->GetGlobalID(), true);
    ql40->Sensors.AddLink(sensor);
    sensor->ResolveReferences();
    return sensor;
  }

  CRightProfile* RightProfile(int32_t id) {
    auto* profile = new CRightProfile(&own, id, "RP " + std::to_string(id), "", true);
    setup.RightProfiles().Add(profile);
    return profile;
  }
  CStateProfile* StateProfile(int32_t id) {
    auto* profile = new CStateProfile(&own, id, "SP " + std::to_string(id), "", true);
    setup.StateProfiles().Add(profile);
    return profile;
  }
  CMonitorCycle* Cycle(int32_t id, std::initializer_list<TVideoInput*> cameras = {}) {
    auto* cycle = new CMonitorCycle(&own, id, "Cycle " + std::to_string(id), "", true, 1000);
    for (TVideoInput* camera : cameras) cycle->Cameras().AddEntry(new CCameraListEntry(camera, true));
    setup.MonitorCycles().Add(cycle);
    return cycle;
  }
  CCameraTour* Tour(int32_t id) {
    auto* tour = new CCameraTour(&own, id, "Tour " + std::to_string(id), "", true, 500);
    setup.CameraTours().Add(tour);
    return tour;
  }
  CMonitorGroup* Group(int32_t id, std::initializer_list<TVideoOutput*> monitors = {}) {
    auto* group = new CMonitorGroup(&own, id, "Group " + std::to_string(id), "", true, setup.ServerFactory());
    for (TVideoOutput* monitor : monitors) {
      group->Monitors().AddUnique(new CMonitorEntry(monitor, true));
      monitor->SetMonitorGroupMark(1);
    }
    setup.MonitorGroups().Add(group);
    return group;
  }
  void Divert(CMonitorGroup* from, CMonitorGroup* to) {
    auto* ref = new CMonitorGroupRef(to->GetGlobalID());
    ref->Bind(to);
    from->ExchangeGroups().Add(ref);
  }
  CAlarm* Alarm(int32_t id, CMonitorGroup* group, std::initializer_list<TVideoInput*> cameras = {}) {
    auto* alarm = new CAlarm(&own, id, "Alarm " + std::to_string(id), "", true, setup.ServerFactory());
    if (group != nullptr) alarm->SetMonitorGroup(group);
    for (TVideoInput* camera : cameras) alarm->Cameras().AddEntry(new CCameraListEntry(camera, true));
    setup.Alarms().Add(alarm);
    return alarm;
  }
  CTaviEvent* Event(int32_t id) {
    auto* event = new CTaviEvent(&own, id, "Event " + std::to_string(id), "", true, setup.ServerFactory());
    setup.Events().Add(event);
    return event;
  }
  void Relation(int32_t id, std::unique_ptr<CSimultaneityTree> tree) {
    setup.EventRelations.Append(new CSimultaneityRelation(&own, id, "Rel " + std::to_string(id), "", true,
                                                          std::move(tree)));
  }
  void User(int64_t id, int32_t rightProfile) {
    setup.Users().AddUser(
        new CUser(&setup, id, "user" + std::to_string(id), "", "", "", "", rightProfile, 0), true);
  }
};

}  // namespace reference_test
