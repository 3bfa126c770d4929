/*
 * Searches the setup for uses of an object that is to be removed and turns the operator's answers
 * into one modal result; the setup itself is not changed. The walkers from reference_walk call a
 * lambda per element, go on while it returns true and report whether they got to the end, so a
 * question's answer can stop nested walks. Two small structs hold the answer and decide when a
 * walk stops. The checks of whole interfaces and clients chain the checks of single resources and
 * stop at the first answer other than Yes.
 */
#include "setup/toolkit/reference_checks.h"

#include <mutex>

#include "dialogs/common/form_types.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/reference_walk.h"
#include "setupmodel/alarm.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/monitor_group.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/relations.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/state_profile.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

using reference_walk::EachEntry;
using reference_walk::EachInterfaceBackwards;
using reference_walk::EachResource;

namespace {

namespace Text {
// Message ids for ConfirmDialogById. EventInRelation is shown in a box with only an OK button, the
// others go through Ask below.
constexpr uint32_t OutputContactInRightProfile = 10340;
constexpr uint32_t OutputContactInStateProfile = 10342;
constexpr uint32_t VideoOutputInRightProfile = 10344;
constexpr uint32_t VideoOutputInStateProfile = 10346;
constexpr uint32_t VideoOutputInMonitorGroup = 10348;
constexpr uint32_t VideoOutputWithMDask = 10350;
constexpr uint32_t MonitorGroupInAlarm = 10356;
constexpr uint32_t MonitorGroupInDivert = 10358;
constexpr uint32_t VideoInputInRightProfile = 10400;
constexpr uint32_t VideoInputInTaviTel = 10402;
constexpr uint32_t VideoInputWithSensor = 10404;
constexpr uint32_t VideoInputWithPTZ = 10406;
constexpr uint32_t VideoInputInCycle = 10408;
constexpr uint32_t VideoInputInAlarm = 10410;
constexpr uint32_t EventInRelation = 10444;
constexpr uint32_t SensorInRightProfile = 10450;
constexpr uint32_t SensorInStateProfile = 10452;
constexpr uint32_t TourInStateProfile = 10456;
constexpr uint32_t CycleInStateProfile = 10460;
constexpr uint32_t RightProfileOfUser = 10508;
}  // namespace Text

// The result is the raw modal result of the box; what it means for the rest of a walk is decided
// by the style structs or by the caller.
int Ask(uint32_t textId) {
  return ConfirmDialogById(0, textId, 0, ButtonsYesNoCancel | ButtonYesToAll, ModalResult::Yes);
}

// Style A: the first answer other than Yes ends the check.
struct TUntilNotYes {
  // Starts as Yes, so a walk without a finding allows the removal.
  int Answer = ModalResult::Yes;
  bool Going() const { return Answer == ModalResult::Yes; }
  // The return value is the go-on flag of the walkers. Callers write "no match or style.Ask(id)",
  // so the box opens only for a match.
  bool Ask(uint32_t textId) {
    // The leading :: is needed: a plain Ask would name this member and call itself.
    Answer = ::Ask(textId);
    return Going();
  }
};

// Style B: No or Yes to all end the check; after Cancel it goes on, and the
// last answer given is the check's.
struct TUntilNoOrAll {
  // With the answers 2 and then 6 the walk runs on and reports 6; with 6 and then 10 it stops at
  // the second question and reports 10.
  int Answer = ModalResult::Yes;
  bool Stopped = false;
  bool Going() const { return !Stopped; }
  bool Ask(uint32_t textId) {
    Answer = ::Ask(textId);
    // Stopped is kept apart from Answer because Cancel has to be remembered as an answer without
    // ending the walk.
    Stopped = Answer == ModalResult::No || Answer == ModalResult::YesToAll;
    return Going();
  }
};

// Null both for a null owner and for an owner that is not an interface.
CKC0_SO_Interface* InterfaceOf(TRessourceOwner* owner) { return dynamic_cast<CKC0_SO_Interface*>(owner); }

// The owner rule of the profile checks; a none argument matches nothing.
bool MatchesOwner(TRessourceOwner* owner, const CKC0_SO_Interface* iface, const CKC0_SO_Client* client) {
  CKC0_SO_Interface* ownerInterface = InterfaceOf(owner);
  if (ownerInterface == nullptr) return false;
  if (iface != nullptr && ownerInterface == iface) return true;
  // The test for a none client has to come first: otherwise an interface whose GetClient() is null
  // would equal the none argument and match.
  return client != nullptr && ownerInterface->GetClient() == client;
}

bool Matches(const TRessource* r, const TRessource* resource, const CKC0_SO_Interface* iface,
             const CKC0_SO_Client* client) {
  // An entry without a resource matches nothing, and r can be dereferenced below.
  if (r == nullptr) return false;
  if (resource != nullptr && r == resource) return true;
  // Reached also when a resource was given but differs; the owner then decides, if an interface or
  // a client was given too.
  return MatchesOwner(r->GetOwner(), iface, client);
}

// Asks once per entry of each profile's list that matches; style A.
template <class ProfileList, class ListOf, class Match>
void AskPerEntry(TUntilNotYes& style, ProfileList& profiles, ListOf listOf, Match match, uint32_t textId) {
  // The inner walk's result is the outer lambda's result, so an answer that stops the entries of
  // one profile also stops the walk over the remaining profiles.
  EachResource(profiles, [&](auto& profile) {
    return EachEntry(listOf(profile), [&](auto& entry) { return !match(entry) || style.Ask(textId); });
  });
}

// Right profiles' entries, then (while every answer was Yes) state profiles'; style A.
template <class RightListOf, class StateListOf, class Match>
int AskRightThenState(CServerSetupObject& setup, RightListOf rightList, StateListOf stateList, Match match,
                      uint32_t rightText, uint32_t stateText) {
  // One style object serves both walks, so the answer from the right profiles is still there when
  // the state profiles are reached.
  TUntilNotYes style;
  AskPerEntry(style, setup.RightProfiles(), rightList, match, rightText);
  // Without this test the first match in a state profile would open another box after a No, and
  // its answer would replace the No.
  if (style.Going()) AskPerEntry(style, setup.StateProfiles(), stateList, match, stateText);
  return style.Answer;
}

// The video input carries a sensor that the arguments name.
bool CarriesCheckedSensor(const TVideoInput* input, const TVideoSensor* sensor, const CKC0_SO_Interface* iface,
                          const CKC0_SO_Client* client) {
  // Filled by GetSensor and read only after that call has returned true.
  TVideoSensor* carried = nullptr;
  if (input == nullptr || !input->GetSensor(carried)) return false;
  if (sensor != nullptr && carried == sensor) return true;
  // The owner of the sensor is asked here, not the owner of the input that carries it.
  return MatchesOwner(carried->GetOwner(), iface, client);
}

// Links of TaviTel interfaces to the input besides its PTZ head's.
bool HasTaviTelLinks(const TVideoInput& input) {
  TVideoInputLink* ptz = nullptr;
  // The PTZ link is part of LinkCount, so it is subtracted. One link that is the PTZ link gives 1
  // > 1, false; two links with a PTZ link among them give 2 > 1, true; one link without a PTZ link
  // gives 1 > 0, true.
  return input.LinkCount() > (input.GetPTZLink(ptz) ? 1 : 0);
}

// Searches the condition tree depth first and stops at the first hit. For AND(A, NOT(B)) and event
// B the left side gives false, the right side goes through NOT to its argument and gives true. A
// null node gives false, so an operand that is not set does no harm.
bool TreeNamesEvent(const CSimultaneityTree* node, const TRessource* event) {
  if (node == nullptr) return false;
  // The type code picks the static_cast, so a node's code must agree with its class; there is no
  // check at run time.
  switch (node->TypeCode()) {
    case RELATION_EVENT:
      return static_cast<const CResourceConditionNode*>(node)->Resource() == event;
    case RELATION_AND:
    case RELATION_OR:
    case RELATION_XOR: {
      const auto* binary = static_cast<const CBinaryConditionNode*>(node);
      return TreeNamesEvent(binary->Left(), event) || TreeNamesEvent(binary->Right(), event);
    }
    case RELATION_NOT:
      return TreeNamesEvent(static_cast<const CNOTConditionNode*>(node)->Argument(), event);
    // A node of another type counts as not naming the event, and nothing below it is searched.
    default:
      return false;
  }
}

}  // namespace

int CheckVideoInputInRightProfiles(CServerSetupObject& setup, TRessource* input, CKC0_SO_Interface* iface,
                                   CKC0_SO_Client* client) {
  TUntilNotYes style;
  // The return type "auto&" makes the lambda hand out the profile's own list; a plain auto would
  // return a copy.
  AskPerEntry(
      style, setup.RightProfiles(), [](CRightProfile& p) -> auto& { return p.VideoInputs(); },
      [&](CVideoInputEntry& e) { return Matches(e.GetVideoInput(), input, iface, client); },
      Text::VideoInputInRightProfile);
  return style.Answer;
}

// Asks from the input outwards: its links, its sensor and its PTZ head at most once each, then
// once for each camera entry of cycles and alarms. The answer is the last one given, whichever
// question it belongs to.
int CheckVideoInputReferences(CServerSetupObject& setup, TVideoInput* input) {
  TUntilNoOrAll style;
  if (input == nullptr) return style.Answer;
  // Both pointers only take the output of the getters; what counts here is whether the getters
  // return true.
  TVideoSensor* sensor = nullptr;
  TVideoInputLink* ptz = nullptr;
  // Ask runs only if the use exists, and the return follows only on No or Yes to all; after Yes or
  // Cancel the next kind of use is looked at.
  if (HasTaviTelLinks(*input) && !style.Ask(Text::VideoInputInTaviTel)) return style.Answer;
  if (input->GetSensor(sensor) && !style.Ask(Text::VideoInputWithSensor)) return style.Answer;
  if (input->GetPTZLink(ptz) && !style.Ask(Text::VideoInputWithPTZ)) return style.Answer;
  // Works for cycles and alarms alike, since both offer Cameras(). The result is false once an
  // answer has stopped the walk.
  auto askCameras = [&](auto& list, uint32_t textId) {
    return EachResource(list, [&](auto& owner) {
      return EachEntry(owner.Cameras(),
                       [&](CCameraListEntry& e) { return e.GetVideoInput() != input || style.Ask(textId); });
    });
  };
  // The alarms are searched only if the cycles were walked to the end, so no box follows a No or a
  // Yes to all.
  if (askCameras(setup.MonitorCycles(), Text::VideoInputInCycle)) askCameras(setup.Alarms(), Text::VideoInputInAlarm);
  return style.Answer;
}

int CheckVideoOutputInProfiles(CServerSetupObject& setup, TRessource* output, CKC0_SO_Interface* iface,
                               CKC0_SO_Client* client) {
  // An output given alone matches by identity; with only an interface or a client given, the owner
  // of each entry's output decides.
  return AskRightThenState(
      setup, [](CRightProfile& p) -> auto& { return p.VideoOutputs(); },
      [](CStateProfile& p) -> auto& { return p.VideoOutputs(); },
      [&](CVideoOutputEntry& e) { return Matches(e.GetVideoOutput(), output, iface, client); },
      Text::VideoOutputInRightProfile, Text::VideoOutputInStateProfile);
}

int CheckVideoOutputReferences(CServerSetupObject& setup, TVideoOutput* output) {
  TUntilNoOrAll style;
  if (output == nullptr) return style.Answer;
  // One question covers all links of the output, however many there are.
  if (output->LinkCount() > 0 && !style.Ask(Text::VideoOutputWithMDask)) return style.Answer;
  EachResource(setup.MonitorGroups(), [&](CMonitorGroup& group) {
    // The inner walk stops at the first monitor entry with this output and then returns false, so
    // the negation means "found". A group that lists the output twice is therefore asked about
    // once.
    const bool holds = !EachEntry(group.Monitors(), [&](CMonitorEntry& e) { return e.GetVideoOutput() != output; });
    return !holds || style.Ask(Text::VideoOutputInMonitorGroup);
  });
  return style.Answer;
}

int CheckOutputContactInProfiles(CServerSetupObject& setup, TRessource* contact, CKC0_SO_Interface* iface,
                                 CKC0_SO_Client* client) {
  return AskRightThenState(
      setup, [](CRightProfile& p) -> auto& { return p.OutputContacts(); },
      [](CStateProfile& p) -> auto& { return p.OutputContacts(); },
      [&](COutputContactEntry& e) { return Matches(e.GetOutputContact(), contact, iface, client); },
      Text::OutputContactInRightProfile, Text::OutputContactInStateProfile);
}

int CheckVideoSensorInProfiles(CServerSetupObject& setup, TVideoSensor* sensor, CKC0_SO_Interface* iface,
                               CKC0_SO_Client* client) {
  // The entries of these lists hold a video input, not a sensor, so they are matched through the
  // sensor the input carries and not through Matches.
  return AskRightThenState(
      setup, [](CRightProfile& p) -> auto& { return p.VideoSensors(); },
      [](CStateProfile& p) -> auto& { return p.VideoSensors(); },
      [&](CVideoInputEntry& e) { return CarriesCheckedSensor(e.GetVideoInput(), sensor, iface, client); },
      Text::SensorInRightProfile, Text::SensorInStateProfile);
}

int CheckMonitorGroupReferences(CServerSetupObject& setup, CMonitorGroup* group) {
  TUntilNoOrAll style;
  if (group == nullptr) return style.Answer;
  // Keeps whether the alarms were walked to the end; a stop there must keep the second walk from
  // asking again and replacing the answer.
  const bool going = EachResource(setup.Alarms(), [&](CAlarm& alarm) {
    return alarm.GetMonitorGroup() != group || style.Ask(Text::MonitorGroupInAlarm);
  });
  if (going) {
    EachResource(setup.MonitorGroups(), [&](CMonitorGroup& other) {
      return EachEntry(other.ExchangeGroups(), [&](CMonitorGroupRef& ref) {
        // A reference counts by pointer or by global ID, so one whose pointer is not this group is
        // still found if it carries the group's ID. RemoveMonitorGroupReferences uses the same
        // test, and the two should change together.
        const bool names = ref.GetGroup() == group || ref.GetGroupID() == group->GetGlobalID();
        return !names || style.Ask(Text::MonitorGroupInDivert);
      });
    });
  }
  return style.Answer;
}

int CheckCameraTourInStateProfiles(CServerSetupObject& setup, CCameraTour* tour) {
  TUntilNoOrAll style;
  if (tour == nullptr) return style.Answer;
  // One question for each PTZ entry that uses the tour, so a profile with two such entries can ask
  // twice.
  EachResource(setup.StateProfiles(), [&](CStateProfile& profile) {
    return EachEntry(profile.PTZHeads(),
                     [&](CPTZEntry& e) { return e.GetTour() != tour || style.Ask(Text::TourInStateProfile); });
  });
  return style.Answer;
}

int CheckCameraCycleInStateProfiles(CServerSetupObject& setup, CMonitorCycle* cycle) {
  TUntilNoOrAll style;
  if (cycle == nullptr) return style.Answer;
  EachResource(setup.StateProfiles(), [&](CStateProfile& profile) {
    return EachEntry(profile.VideoOutputs(), [&](CVideoOutputEntry& e) {
      // Both cycle fields are joined before asking, so an entry that uses the cycle in both places
      // leads to one question.
      const bool uses = e.GetStateCycle() == cycle || e.GetStateAACycle() == cycle;
      return !uses || style.Ask(Text::CycleInStateProfile);
    });
  });
  return style.Answer;
}

// Unlike the checks above, this one asks a single time, however many users have the profile.
int CheckRightProfileInUsers(CServerSetupObject& setup, CRightProfile* profile) {
  if (profile == nullptr) return ModalResult::Yes;
  bool used = false;
  // The callback only sets the flag and never clears it, so the order of the users does not
  // matter; the box opens after the walk has returned.
  setup.Users().ForEachUser([&](CGeneralUser& user) {
    // Either the stored ID or the configured profile object makes the user count.
    if (user.GetRightProfileID() == profile->GetGlobalID() || user.GetConfiguredRightProfile() == profile) used = true;
  });
  return used ? Ask(Text::RightProfileOfUser) : ModalResult::Yes;
}

// Meant to be called after another check, whose answer comes in as answerSoFar and passes through
// if no relation uses the event. With a use, 6 gives the box and 7, and 10 gives 7 without a box.
int CheckEventInRelations(CServerSetupObject& setup, TRessource* event, int answerSoFar) {
  if (event == nullptr) return answerSoFar;
  bool used = false;
  {
    // The lock covers only the search. The block ends before the message box opens, so the
    // relations are not locked while the operator reads it.
    std::lock_guard<std::mutex> lock(setup.EventRelations.Lock());
    for (const CSimultaneityRelation* relation : setup.EventRelations.Items()) {
      if (TreeNamesEvent(relation->Tree(), event)) {
        used = true;
        break;
      }
    }
  }
  if (!used) return answerSoFar;
  if (answerSoFar != ModalResult::YesToAll) ConfirmDialogById(0, Text::EventInRelation, 0, ButtonsOK, ModalResult::Ok);
  return ModalResult::No;
}

int CheckInterfaceInProfiles(CServerSetupObject& setup, CBrillaxIIIInterface* iface) {
  int answer = ModalResult::Yes;
  if (iface == nullptr) return answer;
  // Resource and client are none, so entries match through the interface alone. An empty list is
  // skipped, as it has no resource that a profile could name.
  if (iface->VideoInputs.Count() > 0) answer = CheckVideoInputInRightProfiles(setup, nullptr, iface, nullptr);
  // Yes to all is not Yes here: after a 10 for the video inputs the function returns 10 and asks
  // nothing about the outputs.
  if (answer == ModalResult::Yes && iface->VideoOutputs.Count() > 0) {
    answer = CheckVideoOutputInProfiles(setup, nullptr, iface, nullptr);
  }
  if (answer == ModalResult::Yes && iface->OutputContacts.Count() > 0) {
    answer = CheckOutputContactInProfiles(setup, nullptr, iface, nullptr);
  }
  return answer;
}

int CheckInterfaceReferences(CServerSetupObject& setup, CBrillaxIIIInterface* iface) {
  int answer = ModalResult::Yes;
  if (iface == nullptr) return answer;
  // Each round overwrites answer, and the walk goes on only after a Yes, so at the end it holds
  // either Yes or the answer that stopped it.
  const bool going = EachResource(iface->VideoInputs, [&](TVideoInput& input) {
    answer = CheckVideoInputReferences(setup, &input);
    return answer == ModalResult::Yes;
  });
  if (going) {
    EachResource(iface->VideoOutputs, [&](TVideoOutput& output) {
      answer = CheckVideoOutputReferences(setup, &output);
      return answer == ModalResult::Yes;
    });
  }
  return answer;
}

int CheckPhoenixInterfaceInProfiles(CServerSetupObject& setup, CPhoenixInterface* iface) {
  if (iface == nullptr) return ModalResult::Yes;
  // The walk stops at the first segment that has outputs and then returns false; negated, this
  // says that at least one segment has some. Without segments the result is false and nothing is
  // asked.
  const bool hasOutputs =
      !EachEntry(iface->Segments(), [](CPhoenixSegment& segment) { return segment.Outputs.Count() == 0; });
  return hasOutputs ? CheckOutputContactInProfiles(setup, nullptr, iface, nullptr) : ModalResult::Yes;
}

int CheckQL40InterfaceInProfiles(CServerSetupObject& setup, CQL40Interface* iface) {
  if (iface == nullptr || iface->Sensors.Count() == 0) return ModalResult::Yes;
  return CheckVideoSensorInProfiles(setup, nullptr, iface, nullptr);
}

int CheckClientInProfiles(CServerSetupObject& setup, CKC0_SO_Client* client) {
  int answer = ModalResult::Yes;
  if (client == nullptr) return answer;
  // Stops at the first interface whose check does not answer Yes, and that answer becomes the
  // client's.
  EachInterfaceBackwards(*client, [&](CKC0_SO_Interface& iface) {
    switch (iface.GetInterfaceType()) {
      case InterfaceType::Phoenix:
        // If the object is not of the class its type stands for, the cast gives null, and the
        // check answers Yes for null.
        answer = CheckPhoenixInterfaceInProfiles(setup, dynamic_cast<CPhoenixInterface*>(&iface));
        break;
      case InterfaceType::BrillaxIII:
        answer = CheckInterfaceInProfiles(setup, dynamic_cast<CBrillaxIIIInterface*>(&iface));
        break;
      case InterfaceType::QL40:
        answer = CheckQL40InterfaceInProfiles(setup, dynamic_cast<CQL40Interface*>(&iface));
        break;
      // Other types leave answer as it was, which is Yes, since the walk would have stopped
      // otherwise.
      default:
        break;
    }
    return answer == ModalResult::Yes;
  });
  return answer;
}

int CheckClientReferences(CServerSetupObject& setup, CKC0_SO_Client* client) {
  int answer = ModalResult::Yes;
  if (client == nullptr) return answer;
  // Only BrillaxIII interfaces have references to check here; for the others answer is still Yes
  // and the walk goes on.
  EachInterfaceBackwards(*client, [&](CKC0_SO_Interface& iface) {
    if (iface.GetInterfaceType() == InterfaceType::BrillaxIII) {
      answer = CheckInterfaceReferences(setup, dynamic_cast<CBrillaxIIIInterface*>(&iface));
    }
    return answer == ModalResult::Yes;
  });
  return answer;
}
