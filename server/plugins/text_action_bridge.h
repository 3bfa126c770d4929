// The server's side of the text action server (libTRAVO.so, bound at run
// time): started and ended with the dispatcher thread, given each applied
// setup's settings, shown every carried-out action as text, and feeding the
// action texts of its clients into "dispatch normal". Without the library (or
// one of its exports) the calls are empty.
#pragma once

#include <cstdint>
#include <string>

#include "messages/tavi_message.h"
#include "server/plugins/text_action_relay.h"
#include "setupmodel/plugin_settings.h"
#include "textserver/TRAVO.h"

class CDispatchThread;
class CUserList;

using TRAVOSettingsRecord = ActionServerSettingsRecord;

// The library's exports; a null member is an export the library lacks.
struct TTextServerLibrary {
  bool (*Initialize)(void* user, ActionCallback callback);
  bool (*NewSettings)(const ActionServerSettingsRecord* settings);
  bool (*DistributeAction)(const char* text, int32_t length, int32_t origin);
  bool (*Destroy)();
  // Whether a distributed action of this origin would reach anyone now; a
  // library without it takes every action.
  bool (*TakesActions)(int32_t origin);
};
const TTextServerLibrary& TextServerLibrary();

// The process-wide text action server: between Initialize and Destroy the
// action texts reach the library on the relay's thread, otherwise at once.
class TRAVOServer {
 public:
  // Registers OnTextAction with the dispatcher thread as its user value.
  void Initialize(CDispatchThread& dispatcher);
  // Hands on the texts still queued, then ends the library.
  void Destroy();
  // fromTextServer: the message came in through the text action server. While
  // the library has nobody to show it to, the text form is not made.
  void DistributeAction(TaviAPI_Namespace::CTaviMessage* message, bool fromTextServer);
  // Waits until every text handed over before has reached the library.
  void DrainActions() { m_relay.Drain(); }

 private:
  CTextActionRelay m_relay;
};
TRAVOServer& TextActionServer();

// The record for the settings: the setup's values with the fixed fields.
// The text pointers point into settings.
TRAVOSettingsRecord MakeTRAVOSettingsRecord(const TTaviTRAVOSettings& settings);
// The setup update's step: hands the record to the library.
void ApplyTRAVOSettings(const TTaviTRAVOSettings& settings);

// The server's registry value naming the setup user whose id text actions
// carry as their sender ("TextActionUser", default "Sysadmin").
inline constexpr const char kTextActionUserValue[] = "TextActionUser";
inline constexpr const char kDefaultTextActionUser[] = "Sysadmin";
std::string TextActionUserName();
// The names and ids of the users of the setup being applied, kept for the text
// action server's threads (which must not wait for the setup lock: the setup
// update holds it while it hands the text action server new settings).
void KeepTextActionUsers(CUserList& users);
// The kept id of the user of that name (any letter case).
bool FindTextActionUser(const std::string& name, int64_t& id);

// The action callback (user: the dispatcher thread): an action text becomes an
// action of the text action user with the text server's reply address, queued
// in "dispatch normal". Anything else, and any text while that user is not in
// the setup, is refused (false).
bool OnTextAction(void* user, const char* text, int32_t length);
