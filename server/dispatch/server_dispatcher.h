// CIfaceServerDispatcher: the actions that name no single resource (system
// events, users and rights, messages to users, time synchronisation, profiles
// and time ranges, timers and events, the older matrix link, server
// redundancy, keyboard housekeeping and the reports of the other products).
//
// One operation per type id, found in a table; most fill in a missing name or
// id, check that the addressee is there and pass the action on. The families
// live in server_ops_*.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "server/dispatch/resource_dispatcher.h"

class CDispatchThread;
class CDispatchUser;
class TRessource;
class TRessourceList;

class CIfaceServerDispatcher : public CResourceDispatcher {
 public:
  CIfaceServerDispatcher(CDispatchSetup& setup, CDispatchContext& context, CDispatchThread& thread)
      : CResourceDispatcher(setup, context), m_thread(thread) {}

  bool Dispatch(TaviAPI_Namespace::CAction* action) override;

  using Operation = bool (CIfaceServerDispatcher::*)(TaviAPI_Namespace::CAction& action);
  // The operation of the type id; null when the table has none.
  static Operation FindOperation(int32_t typeId);

  // Addressee lookup: by name when it is not empty, else by id. Null when not
  // found; name and id become the entry's (unchanged when not found).
  CDispatchUser* IdentifyUser(std::string& name, int64_t& id);
  static TRessource* IdentifyRessource(TRessourceList& list, std::string& name, int32_t& id);

  // The operations, by family.
  // system and users
  bool Nothing(TaviAPI_Namespace::CAction& action);
  bool Refuse(TaviAPI_Namespace::CAction& action);
  bool SystemStarted(TaviAPI_Namespace::CAction& action);
  bool ImportDialUp(TaviAPI_Namespace::CAction& action);
  bool RedirectResource(TaviAPI_Namespace::CAction& action);
  bool UserLogin(TaviAPI_Namespace::CAction& action);
  bool UserLogout(TaviAPI_Namespace::CAction& action);
  bool TimeRangeEnded(TaviAPI_Namespace::CAction& action);
  bool ChangeRightProfile(TaviAPI_Namespace::CAction& action);
  bool RestoreRightProfile(TaviAPI_Namespace::CAction& action);
  bool DisconnectUser(TaviAPI_Namespace::CAction& action);
  bool SystemError(TaviAPI_Namespace::CAction& action);
  bool SystemWarning(TaviAPI_Namespace::CAction& action);
  bool SyncTimeRequest(TaviAPI_Namespace::CAction& action);
  bool SyncTimeSetTime(TaviAPI_Namespace::CAction& action);
  bool SyncTimeSetTimeActual(TaviAPI_Namespace::CAction& action);
  bool RescannRequest(TaviAPI_Namespace::CAction& action);
  bool ToClient(TaviAPI_Namespace::CAction& action);
  bool ActionByName(TaviAPI_Namespace::CAction& action);
  bool CustomAction(TaviAPI_Namespace::CAction& action);
  bool RedChangeMaster(TaviAPI_Namespace::CAction& action);
  // messages
  bool LogSourceAction(TaviAPI_Namespace::CAction& action);
  bool LogLastAction(TaviAPI_Namespace::CAction& action);
  bool LogMessage(TaviAPI_Namespace::CAction& action);
  bool InformUser(TaviAPI_Namespace::CAction& action);
  bool InformAllUsers(TaviAPI_Namespace::CAction& action);
  bool SendRawData(TaviAPI_Namespace::CAction& action);
  bool MessageFromReportText(TaviAPI_Namespace::CAction& action);
  // profiles, time ranges, timers, events
  bool ActivateAssignmentProfile(TaviAPI_Namespace::CAction& action);
  bool TimeRangeStarted(TaviAPI_Namespace::CAction& action);
  bool StartTimer(TaviAPI_Namespace::CAction& action);
  bool StopTimer(TaviAPI_Namespace::CAction& action);
  bool ToEventHandler(TaviAPI_Namespace::CAction& action);
  // keyboards
  bool RK4SystemReset(TaviAPI_Namespace::CAction& action);
  bool MDaskLockCamera(TaviAPI_Namespace::CAction& action);
  bool MDaskUnlockCamera(TaviAPI_Namespace::CAction& action);
  bool MDaskInitRequest(TaviAPI_Namespace::CAction& action);
  bool MDaskInitSeq(TaviAPI_Namespace::CAction& action);
  // the older matrix link
  bool QsmEvent(TaviAPI_Namespace::CAction& action);
  bool QsmServerDisconnect(TaviAPI_Namespace::CAction& action);

 private:
  // The action with its filled-in parameters: a new action of the type, with
  // the context of from, goes on along the road in place of from. The context
  // holds its reference.
  template <class T, class... Args>
  T* Replace(TaviAPI_Namespace::CAction& from, Args&&... args) {
    T* copy = new T(std::forward<Args>(args)...);
    CopyContext(*copy, from);
    Context().SetReplacement(copy);
    return copy;
  }
  static void CopyContext(TaviAPI_Namespace::CAction& to, TaviAPI_Namespace::CAction& from);
  // Hands the action with a reference of its own to every session of the entry.
  static void SendTo(CDispatchUser& user, TaviAPI_Namespace::CAction& action);
  // Logs the action into the database (as an alarm action with an alarm context).
  void LogIntoDatabase(TaviAPI_Namespace::CAction& action);
  // LogSourceAction and LogLastAction for the given action.
  bool LogRelatedAction(TaviAPI_Namespace::CAction& action, TaviAPI_Namespace::CAction* related,
                        const char* missing);
  // The name of the sender ("System" for none); false for an unknown sender.
  bool SenderName(TaviAPI_Namespace::CAction& action, std::string& name);
  // A new action for every present entry of the user list, carried out as
  // the entry's own (build gets the entry).
  void ForEachPresentEntry(const std::function<TaviAPI_Namespace::CAction*(CDispatchUser&)>& build);

  CDispatchThread& m_thread;
};
