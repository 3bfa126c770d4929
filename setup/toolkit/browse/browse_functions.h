// The browse functions of the setup program: each opens a freshly made browse
// form modally over the current setup, hands the choice back and frees the
// form before it returns. 64-bit ids travel as two 32-bit halves, low first.
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/profile_lists.h"

class CServerSetupObject;
class TFormPresenter;
class TRessource;
class TRessourceList;
class TResourceFilter0;
class TBrowseFilter_User0;
struct TEditState;
struct TListViewState;
class TVideoInput;
class CMonitorGroup;
class CMonitorCycle;
class CCameraTour;

// The current setup the browsers show; throws std::logic_error without one.
CServerSetupObject& SetupToBrowse();

// On OK stores the chosen global id (0 after None) and answers true; Cancel
// leaves the id.
bool BrowseResourceId(TFormPresenter* owner, uint32_t titleId, TRessourceList& list, int32_t& id,
                      TResourceFilter0* filter, bool twoColumns, bool showNone, uint32_t categoryCaptionId,
                      bool categoryMode, uint32_t categoryKeyLow, uint32_t categoryKeyHigh);
// The same over a slot holding refCount references: a different choice releases
// the old resource refCount times and adds refCount references to the new one.
bool BrowseResourceRef(TFormPresenter* owner, uint32_t titleId, TRessourceList& list, TRessource*& ref,
                       int32_t refCount, TResourceFilter0* filter, bool twoColumns, bool showNone,
                       uint32_t categoryCaptionId, bool categoryMode, uint32_t categoryKeyLow,
                       uint32_t categoryKeyHigh);

bool BrowseVideoInput(TFormPresenter* owner, int32_t& id, int32_t kind);
bool BrowseVideoInputRef(TFormPresenter* owner, TVideoInput*& ref, int32_t refCount);
bool BrowseVideoOutput(TFormPresenter* owner, int32_t& id, int32_t kind);
bool BrowseMonitorGroup(TFormPresenter* owner, int32_t& id, TResourceFilter0* filter);
bool BrowseMonitorGroupRef(TFormPresenter* owner, CMonitorGroup*& ref, TResourceFilter0* filter);
bool BrowseRightProfile(TFormPresenter* owner, int32_t& id);
bool BrowseRightProfileWithId(TFormPresenter* owner, int32_t& id);
bool BrowseCameraCycle(TFormPresenter* owner, int32_t& id);
bool BrowseCameraCycleRef(TFormPresenter* owner, CMonitorCycle*& ref, int32_t refCount);
bool BrowseCameraTour(TFormPresenter* owner, int32_t& id);
bool BrowseCameraTourRef(TFormPresenter* owner, CCameraTour*& ref, int32_t refCount);
bool BrowseAlarm(TFormPresenter* owner, int32_t& id);
bool BrowseEvent(TFormPresenter* owner, int32_t& id);
bool BrowseQsmIIServer(TFormPresenter* owner, int32_t& id);
bool BrowseInputContact(TFormPresenter* owner, int32_t& id);
bool BrowseOutputContact(TFormPresenter* owner, int32_t& id);
bool BrowseIlluminator(TFormPresenter* owner, int32_t& id);
bool BrowseStateProfile(TFormPresenter* owner, int32_t& id);
bool BrowseEventRelation(TFormPresenter* owner, int32_t& id);
bool BrowseTimer(TFormPresenter* owner, int32_t& id);
bool BrowseReportText(TFormPresenter* owner, int32_t& id);

// User ids as halves (0, 0 after None); true on OK.
bool BrowseUser(TFormPresenter* owner, uint32_t titleId, TBrowseFilter_User0* filter, uint32_t& idLow,
                uint32_t& idHigh, bool twoColumns, bool showNone);
bool BrowseUserOfKind(TFormPresenter* owner, uint32_t titleId, uint32_t& idLow, uint32_t& idHigh, bool twoColumns,
                      bool showNone);
bool BrowseUserOrClient(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh, bool realUsersOnly);
bool BrowseInterfaceClient(TFormPresenter* owner, uint32_t titleId, int32_t type, uint32_t& idLow, uint32_t& idHigh);
bool BrowseQL40Interface(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh);
bool BrowseTaviTelInterface(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh);
bool BrowseRAWDeviceInterface(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh);

// Writes the chosen named action's name into the edit; nothing without one.
bool BrowseNamedAction(TFormPresenter* owner, TEditState* edit);
// The time range's id as halves; 0 for "rest of time".
bool BrowseTimeRange(TFormPresenter* owner, uint32_t& idLow, uint32_t& idHigh);
bool BrowseQsmIIEvent(TFormPresenter* owner, int32_t& eventId, std::string& serverName, int32_t& serverId);

// The right-profile adders: a multi-select browser over the resources the list
// does not hold yet; each chosen one becomes a new entry. browser: the caller's
// list view (none allowed), updated once around the additions.
bool AddVideoInputsToProfile(TListViewState* browser, TFormPresenter* owner, CProfileVideoInputList& list,
                             int32_t kind);
bool AddPTZHeadsToProfile(TListViewState* browser, TFormPresenter* owner, CProfilePTZList& list);
bool AddVideoSensorsToProfile(TListViewState* browser, TFormPresenter* owner, CProfileVSList& list);
bool AddVideoOutputsToProfile(TListViewState* browser, TFormPresenter* owner, CProfileVideoOutputList& list);
bool AddOutputContactsToProfile(TListViewState* browser, TFormPresenter* owner, CProfileOutputContactList& list);
