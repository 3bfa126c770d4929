/*
 * Removes objects from the setup without asking anything: first the entries, links and pointers
 * that name the object, then the object itself from the list that holds it. Interfaces are removed
 * by first removing their resources one by one, and a client by first removing its interfaces. The
 * functions hold their own reference on the object while they work, because taking it out of a
 * list can give up the reference that kept it alive. Where a removal would change a list during a
 * walk, the matches are collected first or the list is walked backwards.
 */
#include "setup/toolkit/reference_removals.h"

#include <vector>

#include "setup/toolkit/reference_checks.h"
#include "setup/toolkit/reference_walk.h"
#include "setupmodel/alarm.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/monitor_group.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/state_profile.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

using reference_walk::EachEntry;
using reference_walk::EachInterface;
using reference_walk::EachInterfaceBackwards;
using reference_walk::EachResource;
using reference_walk::EachResourceBackwards;

namespace {

// Deletes the entries of a profile list that match, from the last to the first.
template <class Entries, class Match>
void DeleteEntries(Entries& entries, Match match) {
  // Held for the whole loop, so the indexes stay valid between Get and RemoveAt.
  CAutoLock<Entries> lock(entries);
  // Going down keeps the indexes still to come correct. With matches at 1 and 3 of four entries,
  // removing 3 leaves 1 in its place; going up, removing 1 would move the last entry to 2.
  for (int32_t i = entries.Count() - 1; i >= 0; --i) {
    auto* entry = entries.Get(i);
    if (!match(*entry)) continue;
    // The entry leaves the list before it is deleted, so the list does not keep a pointer to freed
    // memory.
    entries.RemoveAt(i);
    delete entry;
  }
}

// Takes the counted entries of a chained list that match out and releases each.
template <class Entries, class Match>
void ReleaseEntries(Entries& entries, Match match) {
  CAutoLock<Entries> lock(entries);
  // Matches are collected in a first pass, as taking an element out during ForEach would change
  // the chain that is being followed.
  std::vector<decltype(entries.Get(0))> taken;
  entries.ForEach([&](auto* entry) {
    if (match(*entry)) taken.push_back(entry);
  });
  for (auto* entry : taken) {
    entries.RemoveElement(entry);
    // These entries are counted, so they are released and not deleted as in DeleteEntries; the
    // chain no longer leads to the entry at this point.
    entry->Release();
  }
}

// Deletes the matching entries of one list of every profile of the list.
template <class Profiles, class ListOf, class Match>
void DeleteFromProfiles(Profiles& profiles, ListOf listOf, Match match) {
  // The element type is taken from ItemAt(0) inside decltype, which is not evaluated, so an empty
  // list is no problem.
  EachResourceBackwards<typename std::remove_reference_t<decltype(*profiles.ItemAt(0))>>(
      profiles, [&](auto& profile) { DeleteEntries(listOf(profile), match); });
}

// Takes a resource out of a list and the list's parent, then drops what it holds.
void TakeOutOfList(TRessourceList& list, TRessource* resource) {
  // Keeps the resource alive across both Remove calls, since ReleaseReferences is still called on
  // it afterwards.
  resource->AddRef();
  list.Remove(resource);
  // A list can be without a parent; then only the list itself is changed.
  if (list.Parent() != nullptr) list.Parent()->Remove(resource);
  resource->ReleaseReferences();
  resource->Release();
}

// Takes a link out of its interface's list, detaches and releases it.
void DropLink(TLocalRessourceLinkList& list, TRessourceLink* link) {
  {
    CAutoLock<TLocalRessourceLinkList> lock(list);
    // A link that is not in the list is left alone, so its reference is not given up a second
    // time.
    if (!list.Remove(link)) return;
  }
  // Runs after the block has ended and the list's lock is free again.
  link->ReleaseReferences();
  link->Release();
}

// Every link of the TaviTel interfaces' lists (chosen by listOf) to target.
template <class ListOf>
void DropTaviTelLinks(CServerSetupObject& setup, ListOf listOf, const TRessource* target) {
  // List and link are kept as pairs because the links come from several interfaces, and DropLink
  // has to lock the list the link is in.
  std::vector<std::pair<TLocalRessourceLinkList*, TRessourceLink*>> links;
  EachInterface(setup, [&](CKC0_SO_Interface& iface) {
    auto* tavitel = dynamic_cast<CTaviTelInterface*>(&iface);
    // True means go on: other interface types are passed over without ending the walk.
    if (tavitel == nullptr) return true;
    TLocalRessourceLinkList& list = listOf(*tavitel);
    EachEntry(list, [&](TRessourceLink& link) {
      if (link.GetTarget() == target) links.emplace_back(&list, &link);
      return true;
    });
    return true;
  });
  // Only now, with the walks finished, are the lists changed.
  for (auto& [list, link] : links) DropLink(*list, link);
}

// Searches the segments for the lists that hold the contact; the flag selects the output lists
// (true) or the input lists (false).
template <class Contact>
void RemoveFromPhoenixSegments(CPhoenixInterface& phoenix, Contact* contact, bool outputs) {
  std::vector<TRessourceList*> lists;
  EachEntry(phoenix.Segments(), [&](CPhoenixSegment& segment) {
    // The cast to the common base gives both branches of the conditional the same type, so that
    // one reference can stand for either list.
    TRessourceList& list = outputs ? static_cast<TRessourceList&>(segment.Outputs) : segment.Inputs;
    // The ID is used for the lookup, but the pointer decides: another contact with the same ID is
    // not taken out.
    if (list.FindByGlobalID(contact->GetGlobalID()) == contact) lists.push_back(&list);
    return true;
  });
  for (TRessourceList* list : lists) TakeOutOfList(*list, contact);
}

}  // namespace

void TakeInterfaceOut(CServerSetupObject& setup, CKC0_SO_Interface* iface) {
  // Out of both lists at once, the setup's users first (setupmodel/lock_order.h).
  CAutoLock<CUserList> users(setup.Users());
  // Paired with the Release at the end, so the interface outlives its removal from both lists.
  iface->AddRef();
  iface->ReleaseReferences();
  // An interface without a client is taken out of the setup's user list only.
  if (CKC0_SO_Client* client = iface->GetClient()) client->Interfaces().RemoveUser(iface);
  setup.Users().RemoveUser(iface);
  iface->Release();
}

// Clears profiles, TaviTel links and camera lists before the input leaves its own list, the same
// places that CheckVideoInputInRightProfiles and CheckVideoInputReferences ask about.
void RemoveVideoInputReferences(CServerSetupObject& setup, TVideoInput* input) {
  if (input == nullptr) return;
  input->AddRef();
  DeleteFromProfiles(
      setup.RightProfiles(), [](CRightProfile& p) -> auto& { return p.VideoInputs(); },
      [&](CVideoInputEntry& e) { return e.GetVideoInput() == input; });
  DropTaviTelLinks(
      setup, [](CTaviTelInterface& t) -> TLocalRessourceLinkList& { return t.VideoInputLinks; }, input);
  // Serves cycles and alarms, which both have Cameras(). It returns true for each owner, so the
  // walk does not end at the first one that used the input.
  auto fromCameras = [&](auto& owners) {
    EachResource(owners, [&](auto& owner) {
      ReleaseEntries(owner.Cameras(), [&](CCameraListEntry& e) { return e.GetVideoInput() == input; });
      return true;
    });
  };
  fromCameras(setup.MonitorCycles());
  fromCameras(setup.Alarms());
  // The owner tells which list holds the input: that of a BrillaxIII interface or, for another
  // owner or none, the setup's own.
  if (auto* matrix = dynamic_cast<CBrillaxIIIInterface*>(input->GetOwner())) {
    TakeOutOfList(matrix->VideoInputs, input);
  } else {
    TakeOutOfList(setup.VideoInputs(), input);
  }
  input->Release();
}

void RemoveVideoOutputReferences(CServerSetupObject& setup, TVideoOutput* output) {
  if (output == nullptr) return;
  output->AddRef();
  // One lambda is enough for both profile kinds, as both lists hold the same entry type.
  auto match = [&](CVideoOutputEntry& e) { return e.GetVideoOutput() == output; };
  DeleteFromProfiles(setup.RightProfiles(), [](CRightProfile& p) -> auto& { return p.VideoOutputs(); }, match);
  DeleteFromProfiles(setup.StateProfiles(), [](CStateProfile& p) -> auto& { return p.VideoOutputs(); }, match);
  DropTaviTelLinks(
      setup, [](CTaviTelInterface& t) -> TLocalRessourceLinkList& { return t.VideoOutputLinks; }, output);
  // The group stays; only its monitor entries that show this output go.
  EachResource(setup.MonitorGroups(), [&](CMonitorGroup& group) {
    ReleaseEntries(group.Monitors(), [&](CMonitorEntry& e) { return e.GetVideoOutput() == output; });
    return true;
  });
  if (auto* matrix = dynamic_cast<CBrillaxIIIInterface*>(output->GetOwner())) {
    TakeOutOfList(matrix->VideoOutputs, output);
  } else {
    TakeOutOfList(setup.VideoOutputs(), output);
  }
  output->Release();
}

void RemoveInputContact(CServerSetupObject& setup, TInputContact* contact) {
  if (contact == nullptr) return;
  contact->AddRef();
  // No profiles or links are searched for an input contact. The owner's class alone picks the
  // list, and the setup's own list is the last resort.
  if (auto* matrix = dynamic_cast<CBrillaxIIIInterface*>(contact->GetOwner())) {
    TakeOutOfList(matrix->InputContacts, contact);
  } else if (auto* phoenix = dynamic_cast<CPhoenixInterface*>(contact->GetOwner())) {
    // False selects the segments' input lists.
    RemoveFromPhoenixSegments(*phoenix, contact, false);
  } else if (auto* tavitel = dynamic_cast<CTaviTelInterface*>(contact->GetOwner())) {
    TakeOutOfList(tavitel->Contacts, contact);
  } else {
    TakeOutOfList(setup.InputContacts(), contact);
  }
  contact->Release();
}

void RemoveOutputContactReferences(CServerSetupObject& setup, TOutputContact* contact) {
  if (contact == nullptr) return;
  contact->AddRef();
  auto match = [&](COutputContactEntry& e) { return e.GetOutputContact() == contact; };
  // Right and state profiles are cleared first, while the contact is still in the list that holds
  // it.
  DeleteFromProfiles(setup.RightProfiles(), [](CRightProfile& p) -> auto& { return p.OutputContacts(); }, match);
  DeleteFromProfiles(setup.StateProfiles(), [](CStateProfile& p) -> auto& { return p.OutputContacts(); }, match);
  if (auto* matrix = dynamic_cast<CBrillaxIIIInterface*>(contact->GetOwner())) {
    TakeOutOfList(matrix->OutputContacts, contact);
  } else if (auto* phoenix = dynamic_cast<CPhoenixInterface*>(contact->GetOwner())) {
    // True selects the segments' output lists.
    RemoveFromPhoenixSegments(*phoenix, contact, true);
  } else {
    TakeOutOfList(setup.OutputContacts(), contact);
  }
  contact->Release();
}

void RemoveVideoSensorReferences(CServerSetupObject& setup, TVideoSensor* sensor) {
  if (sensor == nullptr) return;
  sensor->AddRef();
  // Sensor entries of right profiles name the video input, so they can be found only if the sensor
  // has one; without it this step is left out.
  if (TVideoInput* input = sensor->GetVideoInput()) {
    DeleteFromProfiles(
        setup.RightProfiles(), [](CRightProfile& p) -> auto& { return p.VideoSensors(); },
        [&](CVideoInputEntry& e) { return e.GetVideoInput() == input; });
  }
  DeleteFromProfiles(
      setup.StateProfiles(), [](CStateProfile& p) -> auto& { return p.VideoSensors(); },
      [&](CVSEntry& e) {
        TVideoSensor* carried = nullptr;
        // The order of the conditions matters: the input is tested before GetSensor is called on
        // it, and carried is compared only after GetSensor has returned true.
        return e.GetVideoInput() != nullptr && e.GetVideoInput()->GetSensor(carried) && carried == sensor;
      });
  if (auto* ql40 = dynamic_cast<CQL40Interface*>(sensor->GetOwner())) {
    CAutoLock<TLocalRessourceLinkList> lock(ql40->Sensors);
    // Gives up the list's reference, but only if the sensor was really in the list; otherwise the
    // count would drop once too often.
    if (ql40->Sensors.Remove(sensor)) sensor->Release();
  }
  // Comes after the profile searches, which find their entries through the tie between input and
  // sensor.
  sensor->ReleaseReferences();
  sensor->Release();
}

void RemoveInterfaceWithResources(CServerSetupObject& setup, CBrillaxIIIInterface* iface) {
  if (iface == nullptr) return;
  iface->AddRef();
  // Each call takes the current input out of this very list, so the walk goes from the last to the
  // first. The resources go before the interface because their removal finds the list to change
  // through the owner.
  EachResourceBackwards<TVideoInput>(iface->VideoInputs, [&](TVideoInput& r) { RemoveVideoInputReferences(setup, &r); });
  EachResourceBackwards<TVideoOutput>(iface->VideoOutputs,
                                      [&](TVideoOutput& r) { RemoveVideoOutputReferences(setup, &r); });
  EachResourceBackwards<TInputContact>(iface->InputContacts, [&](TInputContact& r) { RemoveInputContact(setup, &r); });
  EachResourceBackwards<TOutputContact>(iface->OutputContacts,
                                        [&](TOutputContact& r) { RemoveOutputContactReferences(setup, &r); });
  // By now the four resource lists have been worked through, and the interface can leave the
  // client and the user list.
  TakeInterfaceOut(setup, iface);
  iface->Release();
}

void RemovePhoenixInterface(CServerSetupObject& setup, CPhoenixInterface* iface) {
  if (iface == nullptr) return;
  iface->AddRef();
  // The segments are collected first because removing an output contact walks the same segment
  // list again.
  std::vector<CPhoenixSegment*> segments;
  EachEntry(iface->Segments(), [&](CPhoenixSegment& s) {
    segments.push_back(&s);
    return true;
  });
  for (CPhoenixSegment* segment : segments) {
    // Output contacts can be named in profiles and need the full removal; input contacts are
    // simply taken out of their list below.
    EachResourceBackwards<TOutputContact>(segment->Outputs,
                                          [&](TOutputContact& r) { RemoveOutputContactReferences(setup, &r); });
    EachResourceBackwards<TInputContact>(segment->Inputs,
                                         [&](TInputContact& r) { TakeOutOfList(segment->Inputs, &r); });
  }
  TakeInterfaceOut(setup, iface);
  iface->Release();
}

void RemoveQL40Interface(CServerSetupObject& setup, CQL40Interface* iface) {
  if (iface == nullptr) return;
  iface->AddRef();
  std::vector<TVideoSensor*> sensors;
  EachEntry(iface->Sensors, [&](TRessourceLink& link) {
    // Each collected sensor gets its own reference, given back in the loop below, so the pointers
    // still waiting stay valid while earlier ones are removed.
    link.AddRef();
    // The list is typed for links in general. The unchecked cast relies on Sensors holding nothing
    // but TVideoSensor objects.
    sensors.push_back(static_cast<TVideoSensor*>(&link));
    return true;
  });
  for (auto it = sensors.rbegin(); it != sensors.rend(); ++it) {
    RemoveVideoSensorReferences(setup, *it);
    (*it)->Release();
  }
  TakeInterfaceOut(setup, iface);
  iface->Release();
}

void RemoveTaviTelInterface(CServerSetupObject& setup, CTaviTelInterface* iface) {
  if (iface == nullptr) return;
  iface->AddRef();
  // Both link lists are emptied in the same way, inputs first.
  TLocalRessourceLinkList* linkLists[] = {&iface->VideoInputLinks, &iface->VideoOutputLinks};
  for (TLocalRessourceLinkList* list : linkLists) {
    // Collected before dropping, since DropLink locks and changes the list that EachEntry walks.
    std::vector<TRessourceLink*> links;
    EachEntry(*list, [&](TRessourceLink& link) {
      links.push_back(&link);
      return true;
    });
    for (TRessourceLink* link : links) DropLink(*list, link);
  }
  EachResourceBackwards<TInputContact>(iface->Contacts, [&](TInputContact& r) { TakeOutOfList(iface->Contacts, &r); });
  TakeInterfaceOut(setup, iface);
  iface->Release();
}

// Picks the removal by interface type; each of these takes the interface out of the client's list,
// hence the backward walk. The called functions return at once if the cast gives null.
void RemoveClientWithInterfaces(CServerSetupObject& setup, CKC0_SO_Client* client) {
  if (client == nullptr) return;
  client->AddRef();
  EachInterfaceBackwards(*client, [&](CKC0_SO_Interface& iface) {
    switch (iface.GetInterfaceType()) {
      // These three types have no resources to clear here, so they are taken out directly.
      case InterfaceType::TaviCom:
      case InterfaceType::HVX:
      case InterfaceType::RAW:
        TakeInterfaceOut(setup, &iface);
        break;
      case InterfaceType::TaviTel:
        RemoveTaviTelInterface(setup, dynamic_cast<CTaviTelInterface*>(&iface));
        break;
      case InterfaceType::Phoenix:
        RemovePhoenixInterface(setup, dynamic_cast<CPhoenixInterface*>(&iface));
        break;
      case InterfaceType::BrillaxIII:
        RemoveInterfaceWithResources(setup, dynamic_cast<CBrillaxIIIInterface*>(&iface));
        break;
      case InterfaceType::QL40:
        RemoveQL40Interface(setup, dynamic_cast<CQL40Interface*>(&iface));
        break;
      // Other types are not taken out of the client here; the second walk below deals with their
      // place in the user list.
      default:
        break;
    }
    return true;
  });
  // Interfaces the client still holds stay in it and leave the user list with it.
  EachInterfaceBackwards(*client, [&](CKC0_SO_Interface& iface) { return setup.Users().RemoveUser(&iface) || true; });
  // The client goes last, after its interfaces, and the reference taken at the top keeps it valid
  // until the Release.
  setup.Users().RemoveUser(client);
  client->Release();
}

void RemoveMonitorGroupReferences(CServerSetupObject& setup, CMonitorGroup* group) {
  if (group == nullptr) return;
  group->AddRef();
  EachResource(setup.Alarms(), [&](CAlarm& alarm) {
    // The alarm stays in the setup and just loses its group.
    if (alarm.GetMonitorGroup() == group) alarm.SetMonitorGroup(nullptr);
    return true;
  });
  EachResource(setup.MonitorGroups(), [&](CMonitorGroup& other) {
    ReleaseEntries(other.ExchangeGroups(), [&](CMonitorGroupRef& ref) {
      // Pointer or ID, as in CheckMonitorGroupReferences, so the references removed are those that
      // the operator was asked about.
      return ref.GetGroup() == group || ref.GetGroupID() == group->GetGlobalID();
    });
    return true;
  });
  // Sets the mark of the outputs shown by this group back to 0. It has to happen before
  // TakeOutOfList, which makes the group drop what it holds.
  EachEntry(group->Monitors(), [](CMonitorEntry& e) {
    // A monitor entry can be without an output.
    if (e.GetVideoOutput() != nullptr) e.GetVideoOutput()->SetMonitorGroupMark(0);
    return true;
  });
  TakeOutOfList(setup.MonitorGroups(), group);
  group->Release();
}

void RemoveCameraTourReferences(CServerSetupObject& setup, CCameraTour* tour) {
  if (tour == nullptr) return;
  tour->AddRef();
  EachResource(setup.StateProfiles(), [&](CStateProfile& profile) {
    // The inner callback returns true throughout, so this result is true as well and the remaining
    // profiles are visited.
    return EachEntry(profile.PTZHeads(), [&](CPTZEntry& e) {
      if (e.GetTour() == tour) {
        // The PTZ entry stays in the profile; its state becomes 1 and its tour is cleared, so it
        // no longer points to the removed object.
        e.State = 1;
        e.SetTour(nullptr);
      }
      return true;
    });
  });
  TakeOutOfList(setup.CameraTours(), tour);
  tour->Release();
}

void RemoveCameraCycleReferences(CServerSetupObject& setup, CMonitorCycle* cycle) {
  if (cycle == nullptr) return;
  cycle->AddRef();
  EachResource(setup.StateProfiles(), [&](CStateProfile& profile) {
    return EachEntry(profile.VideoOutputs(), [&](CVideoOutputEntry& e) {
      // Two separate tests, not an else: an entry that uses the cycle in both places gets both
      // states set to 1.
      if (e.GetStateCycle() == cycle) e.State = 1;
      if (e.GetStateAACycle() == cycle) e.StateAA = 1;
      return true;
    });
  });
  // The cycle leaves the setup's list only after the profiles have been gone through.
  TakeOutOfList(setup.MonitorCycles(), cycle);
  cycle->Release();
}
