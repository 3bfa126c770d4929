#include "setup/toolkit/browse/browse_functions.h"

#include <stdexcept>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/dialog_services.h"
#include "server/match/setup_action_lists.h"
#include "setup/toolkit/browse/browse_filters.h"
#include "setup/toolkit/browse/browse_named_action.h"
#include "setup/toolkit/browse/browse_relation_list.h"
#include "setup/toolkit/browse/browse_resource_list.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/browse/browse_time_range.h"
#include "setup/toolkit/browse/browse_user_list.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/server_setup.h"

CServerSetupObject& SetupToBrowse() {
  CServerSetupObject* setup = CurrentSetup();
  if (setup == nullptr) throw std::logic_error("no current setup to browse");
  return *setup;
}

namespace {
CServerSetupObject& Setup() { return SetupToBrowse(); }

bool ShowBrowser(TFormPresenter& form) { return DialogServices().ShowModal(form) == ModalResult::Ok; }

// A resource browser of the table: single select, one list, no category key.
bool BrowseIn(TFormPresenter* owner, uint32_t titleId, TRessourceList& list, int32_t& id, TResourceFilter0* filter,
              bool twoColumns, bool showNone, bool interfaceBox) {
  return BrowseResourceId(owner, titleId, list, id, filter, twoColumns, showNone,
                          interfaceBox ? BrowseText::Interface : 0, interfaceBox, 0, 0);
}

template <class T>
bool BrowseRefIn(TFormPresenter* owner, uint32_t titleId, TRessourceList& list, T*& ref, int32_t refCount,
                 TResourceFilter0* filter, bool interfaceBox) {
  TRessource* held = ref;
  const bool ok = BrowseResourceRef(owner, titleId, list, held, refCount, filter, true, false,
                                    interfaceBox ? BrowseText::Interface : 0, interfaceBox, 0, 0);
  ref = static_cast<T*>(held);
  return ok;
}
}  // namespace

bool BrowseResourceId(TFormPresenter* owner, uint32_t titleId, TRessourceList& list, int32_t& id,
                      TResourceFilter0* filter, bool twoColumns, bool showNone, uint32_t categoryCaptionId,
                      bool categoryMode, uint32_t categoryKeyLow, uint32_t categoryKeyHigh) {
  TDlgBrowseResourceList form(owner, categoryKeyLow, categoryKeyHigh, categoryMode, categoryCaptionId, showNone,
                              twoColumns, id, filter, list, titleId);
  if (!ShowBrowser(form)) return false;
  id = form.GetSelectedId();
  return true;
}

bool BrowseResourceRef(TFormPresenter* owner, uint32_t titleId, TRessourceList& list, TRessource*& ref,
                       int32_t refCount, TResourceFilter0* filter, bool twoColumns, bool showNone,
                       uint32_t categoryCaptionId, bool categoryMode, uint32_t categoryKeyLow,
                       uint32_t categoryKeyHigh) {
  TDlgBrowseResourceList form(owner, categoryKeyLow, categoryKeyHigh, categoryMode, categoryCaptionId, showNone,
                              twoColumns, ref != nullptr ? ref->GetGlobalID() : 0, filter, list, titleId);
  if (!ShowBrowser(form)) return false;
  TRessource* chosen = form.GetSelected();
  if (chosen != ref) {
    // References first: releasing the old one may free it, never the new one.
    if (chosen != nullptr && refCount > 0) chosen->AddRef(refCount);
    TRessource* old = ref;
    ref = chosen;
    for (int32_t i = 0; old != nullptr && i < refCount; ++i) old->Release();
  }
  return true;
}

bool BrowseVideoInput(TFormPresenter* owner, int32_t& id, int32_t kind) {
  TResFilter_VideoInputs filter(kind);
  const uint32_t title = kind == 1   ? BrowseText::PTZHeads
                         : kind == 2 ? BrowseText::VideoSensors
                                     : BrowseText::VideoInputs;
  return BrowseIn(owner, title, Setup().VideoInputs(), id, &filter, true, false, true);
}
bool BrowseVideoInputRef(TFormPresenter* owner, TVideoInput*& ref, int32_t refCount) {
  return BrowseRefIn(owner, BrowseText::VideoInputs, Setup().VideoInputs(), ref, refCount, nullptr, true);
}
bool BrowseVideoOutput(TFormPresenter* owner, int32_t& id, int32_t kind) {
  TResFilter_VideoOutputs filter(kind);
  return BrowseIn(owner, BrowseText::VideoOutputs, Setup().VideoOutputs(), id, &filter, true, false, true);
}
bool BrowseMonitorGroup(TFormPresenter* owner, int32_t& id, TResourceFilter0* filter) {
  return BrowseIn(owner, BrowseText::MonitorGroups, Setup().MonitorGroups(), id, filter, true, false, false);
}
bool BrowseMonitorGroupRef(TFormPresenter* owner, CMonitorGroup*& ref, TResourceFilter0* filter) {
  return BrowseRefIn(owner, BrowseText::MonitorGroups, Setup().MonitorGroups(), ref, 1, filter, false);
}
bool BrowseRightProfile(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::RightProfiles, Setup().RightProfiles(), id, nullptr, false, true, false);
}
bool BrowseRightProfileWithId(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::RightProfilesWithId, Setup().RightProfiles(), id, nullptr, true, false, false);
}
bool BrowseCameraCycle(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::CameraCycles, Setup().MonitorCycles(), id, nullptr, true, false, false);
}
bool BrowseCameraCycleRef(TFormPresenter* owner, CMonitorCycle*& ref, int32_t refCount) {
  return BrowseRefIn(owner, BrowseText::CameraCycles, Setup().MonitorCycles(), ref, refCount, nullptr, false);
}
bool BrowseCameraTour(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::CameraTours, Setup().CameraTours(), id, nullptr, true, false, false);
}
bool BrowseCameraTourRef(TFormPresenter* owner, CCameraTour*& ref, int32_t refCount) {
  return BrowseRefIn(owner, BrowseText::CameraTours, Setup().CameraTours(), ref, refCount, nullptr, false);
}
bool BrowseAlarm(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::Alarms, Setup().Alarms(), id, nullptr, true, false, false);
}
bool BrowseEvent(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::Events, Setup().Events(), id, nullptr, true, false, false);
}
bool BrowseQsmIIServer(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::QsmServers, Setup().QsmIIServers, id, nullptr, false, false, false);
}
bool BrowseInputContact(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::InputContacts, Setup().InputContacts(), id, nullptr, true, false, true);
}
bool BrowseOutputContact(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::OutputContacts, Setup().OutputContacts(), id, nullptr, true, false, true);
}
bool BrowseIlluminator(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::Illuminators, Setup().Illuminators(), id, nullptr, true, false, true);
}
bool BrowseStateProfile(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::StateProfiles, Setup().StateProfiles(), id, nullptr, true, false, false);
}
bool BrowseEventRelation(TFormPresenter* owner, int32_t& id) {
  TDlgBrowseRelationList form(owner, Setup().EventRelations, id);
  if (!ShowBrowser(form)) return false;
  id = form.SelectedId();
  return true;
}
bool BrowseTimer(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::Timer, Setup().SystemTimers(), id, nullptr, true, false, false);
}
bool BrowseReportText(TFormPresenter* owner, int32_t& id) {
  return BrowseIn(owner, BrowseText::ReportTexts, Setup().ReportTexts(), id, nullptr, true, false, false);
}

bool BrowseUser(TFormPresenter* owner, uint32_t titleId, TBrowseFilter_User0* filter, uint32_t& idLow,
                uint32_t& idHigh, bool twoColumns, bool showNone) {
  TDlgBrowseUserList form(owner, titleId, filter, Setup().Users(), JoinIdHalves(idLow, idHigh), twoColumns,
                          showNone);
  if (!ShowBrowser(form)) return false;
  SplitIdHalves(form.SelectedId(), idLow, idHigh);
  return true;
}

bool BrowseUserOfKind(TFormPresenter* owner, uint32_t titleId, uint32_t& idLow, uint32_t& idHigh, bool twoColumns,
                      bool showNone) {
  TDlgBrowseUserList_Kind form(owner, titleId, Setup().Users(), JoinIdHalves(idLow, idHigh), twoColumns, showNone);
  if (!ShowBrowser(form)) return false;
  SplitIdHalves(form.SelectedId(), idLow, idHigh);
  return true;
}

bool BrowseUserOrClient(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh, bool realUsersOnly) {
  if (realUsersOnly) {
    TBrowseFilter_User filter(true);
    return BrowseUser(owner, BrowseText::RealUsers, &filter, idLow, idHigh, true, false);
  }
  return BrowseUserOfKind(owner, BrowseText::AllUsers, idLow, idHigh, true, false);
}

bool BrowseInterfaceClient(TFormPresenter* owner, uint32_t titleId, int32_t type, uint32_t& idLow, uint32_t& idHigh) {
  TBrowseFilter_InterfaceKind filter(type);
  return BrowseUser(owner, titleId, &filter, idLow, idHigh, true, false);
}
bool BrowseQL40Interface(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh) {
  return BrowseInterfaceClient(owner, BrowseText::QL40Interfaces, 10, idLow, idHigh);
}
bool BrowseTaviTelInterface(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh) {
  return BrowseInterfaceClient(owner, BrowseText::TaviTelInterfaces, 5, idLow, idHigh);
}
bool BrowseRAWDeviceInterface(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh) {
  return BrowseInterfaceClient(owner, BrowseText::RAWDeviceInterfaces, 7, idLow, idHigh);
}

bool BrowseNamedAction(TFormPresenter* owner, TEditState* edit) {
  if (edit == nullptr) return false;
  auto* lists = dynamic_cast<CMatchSetupActionLists*>(&Setup().ActionLists());
  if (lists == nullptr) return false;
  TNamedActionList& actions = lists->NamedActions();
  TDlgBrowseNamedActionList form(owner, actions, actions.FindByName(edit->Text));
  if (!ShowBrowser(form) || form.Selected() == nullptr) return false;
  edit->Text = form.Selected()->GetName();
  return true;
}

bool BrowseTimeRange(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh) {
  TTimeRangeListDlg form(owner, Setup().TimeRanges, JoinIdHalves(idLow, idHigh));
  if (!ShowBrowser(form)) return false;
  SplitIdHalves(form.SelectedId(), idLow, idHigh);
  return true;
}

bool BrowseQsmIIEvent(TFormPresenter* owner, int32_t& eventId, std::string& serverName, int32_t& serverId) {
  CServerSetupObject& setup = Setup();
  TQsmIIEventsListDlg form(owner, eventId, serverName, setup.QsmIIEventTypes, setup.QsmIIServers);
  if (!ShowBrowser(form)) return false;
  eventId = form.EventId();
  serverName = form.ServerName();
  serverId = form.ServerId();
  return true;
}
