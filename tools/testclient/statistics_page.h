// TStatisticsPage: the page "System statistics" of the test client's main
// window. It counts what the client has seen since the last reset: the
// notifications received and the messages sent, and per event of
// kStatisticsEvents a counter that its check box lets run; the event counted
// last shows its circle red, all others lime.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TFormPresenter;
class TFormState;
struct TCheckBoxState;
struct TLabelState;
struct TShapeState;

struct TStatisticsEvent {
  std::string_view Name;     // X of the controls CB_X, Sh_X and Lab_X
  std::string_view Caption;  // the check box's
  int32_t TypeId;            // the system action counted; -1 for a server notification
};

// Top to bottom: the four kinds of server notification, then the 14 system actions.
inline constexpr std::array<TStatisticsEvent, 18> kStatisticsEvents{{
    {"DisconnectedNotify", "Disconnected notify", -1},
    {"GoingShutdown", "Going shutdown", -1},
    {"SetupModified", "Setup modified", -1},
    {"CallbackError", "Callback error", -1},
    {"SystemError", "System error", 61},
    {"SystemStarted", "System started", 1},
    {"SystemStopped", "System stopped", 2},
    {"SystemWarning", "System warning", 62},
    {"UserLogin", "User login", 81},
    {"UserLogout", "User logout", 82},
    {"UserLoginFailed", "User login failed", 80},
    {"DatabaseFailure", "Database failure", 5},
    {"DatabaseMissing", "Database missing", 4},
    {"DatabaseReady", "Database ready", 3},
    {"TimeRangeEnd", "Time range end", 301},
    {"TimeRangeStart", "Time range start", 300},
    {"EventStarted", "Event started", 58},
    {"EventStopped", "Event stopped", 59},
}};

class TStatisticsPage {
 public:
  // Adds the page's controls to the form, below the tab sheet named page, and
  // binds its button "Reset".
  TStatisticsPage(TFormPresenter& form, const std::string& page);

  // The common step: nothing when the check box is given and unchecked;
  // otherwise every circle lime, then the shape red, the counter one up and,
  // with reset, every counter and both totals "0". Any of the controls may be absent.
  void CountEvent(const TCheckBoxState* checkBox, TShapeState* shape, bool reset, TLabelState* counter);
  // One notification that the client handled (type 12: a received message):
  // the total one up, then with error the event CallbackError, else type 0
  // SetupModified, 10 DisconnectedNotify, 11 GoingShutdown.
  void CountNotification(int32_t type, bool error);
  // A received action of one of the 14 type ids of the table counts its event.
  void CountSystemAction(int32_t typeId);
  // One message sent.
  void CountMessageSent();
  // "Reset": every number "0", every circle lime.
  void Btn_ResetDisplayClick();

 private:
  struct TEventControls {
    TCheckBoxState* CheckBox;
    TShapeState* Shape;
    TLabelState* Counter;
  };
  void Count(std::string_view event);

  TFormState& m_form;
  std::array<TEventControls, kStatisticsEvents.size()> m_events;
  TLabelState* m_notificationsReceived;
  TLabelState* m_messagesSent;
};
