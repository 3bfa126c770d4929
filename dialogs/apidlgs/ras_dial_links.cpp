#include "dialogs/apidlgs/ras_dial_links.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "base/debug_out.h"
#include "compat/clock.h"
#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/edit_dial_up_form.h"
#include "dialogs/apidlgs/ras_binding.h"
#include "dialogs/apidlgs/ras_dial_dialog.h"
#include "dialogs/apidlgs/remote_connection.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_table.h"

namespace {

constexpr uint32_t kDialStartWaitMs = 200;
constexpr uint32_t kPollMs = 100;
constexpr uint32_t kMostActiveLinks = 64;
constexpr uint32_t kDialErrorTextChars = 127;
constexpr uint32_t kParamsErrorTextChars = 128;

class TRealDialClock : public IDialClock {
 public:
  void Wait(uint32_t ms) override {
    const uint64_t end = compat::TickCount64() + ms;
    for (;;) {
      DialogServices().ProcessMessages();
      const uint64_t now = compat::TickCount64();
      if (now >= end) return;
      compat::Sleep(static_cast<uint32_t>(std::min<uint64_t>(end - now, 10)));
    }
  }
};

TRealDialClock g_realClock;
IDialClock* g_clock = nullptr;

// Set from another module's static initializer (the library's load), so it
// is made on first use.
TGuiQueue& GuiQueue() {
  static TGuiQueue queue;
  return queue;
}

IDialClock& Clock() { return g_clock ? *g_clock : g_realClock; }

// OpenDialUpLinks, walked by the library's notifier thread while the GUI
// thread changes it.
std::mutex g_linksLock;
std::vector<TDialUpConnection*> g_openLinks;

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

RasConnectionHandle HandleOf(uintptr_t link) { return reinterpret_cast<RasConnectionHandle>(link); }

// A connection whose logon failed after its link came up is a member still
// when it takes its link over again.
void Join(TDialUpConnection& connection) {
  std::lock_guard<std::mutex> guard(g_linksLock);
  if (std::find(g_openLinks.begin(), g_openLinks.end(), &connection) == g_openLinks.end())
    g_openLinks.push_back(&connection);
}

// Leaves the open links; whether another member still holds its link.
bool Leave(TDialUpConnection& connection) {
  std::lock_guard<std::mutex> guard(g_linksLock);
  std::erase(g_openLinks, &connection);
  return std::any_of(g_openLinks.begin(), g_openLinks.end(),
                     [&](const TDialUpConnection* other) { return other->Link == connection.Link; });
}

// The connections that are still alive, by their serial number: a queued
// drop reaches only one that was not destroyed meanwhile.
std::map<uint64_t, TDialUpConnection*> g_alive;
uint64_t g_nextSerial = 1;

void GetDialStatus(RasConnectionHandle link, RASCONNSTATUSA& status) {
  status = {};
  status.dwSize = sizeof status;
  const uint32_t result = Ras().GetConnectStatus(link, &status);
  if (result != 0) status.dwError = result;
}

bool CheckAbort(RasConnectionHandle link, RASCONNSTATUSA& status, TRasDialDlg& dialog) {
  DialogServices().ProcessMessages();
  if (!dialog.Abort) return false;
  Ras().HangUp(link);
  dialog.AddStatusLine(ApiDlgsString(ApiDlgsText::DialAborted));
  status.dwError = RAS_ERROR_USER_DISCONNECTION;
  return true;
}

std::string Numbered(uint32_t text, int number) {
  return FormatText(ApiDlgsString(text), {std::to_string(number)});
}

// The dial parameters of the entry; false, logged, when they cannot be read.
bool ReadDialParams(const std::string& entry, RASDIALPARAMSA& params) {
  params = {};
  params.dwSize = sizeof params;
  SetRasField(params.szEntryName, entry);
  int32_t hasPassword = 0;
  const uint32_t result = Ras().GetEntryDialParams(nullptr, &params, &hasPassword);
  switch (result) {
    case 0: return true;
    case RAS_ERROR_BUFFER_INVALID: DebugOutInfo("Error in RasGetEntryDialParams: ERROR_BUFFER_INVALID\n"); break;
    case RAS_ERROR_CANNOT_OPEN_PHONEBOOK:
      DebugOutInfo("Error in RasGetEntryDialParams: ERROR_CANNOT_OPEN_PHONEBOOK\n");
      break;
    case RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY:
      DebugOutInfo("Error in RasGetEntryDialParams: ERROR_CANNOT_FIND_PHONEBOOK_ENTRY\n");
      break;
    default:
      DebugOutInfo("Error in RasGetEntryDialParams. Error code was %s\n",
                   RasErrorText(result, kParamsErrorTextChars).c_str());
      break;
  }
  return false;
}

// Polls the status every 100 ms until the library answers that the link is
// gone, at most kHangUpWaitMs; a stop check answering true ends it sooner.
void WaitUntilClosed(RasConnectionHandle link, RASCONNSTATUSA& status, const std::function<bool()>& stop) {
  for (uint32_t waited = 0;; waited += kPollMs) {
    if (stop && stop()) return;
    GetDialStatus(link, status);
    if (status.dwError == RAS_ERROR_INVALID_HANDLE) return;
    if (waited >= kHangUpWaitMs) {
      DebugOutNotice("HangUp: link did not close\n");
      return;
    }
    Clock().Wait(kPollMs);
  }
}

// After a failed attempt: the link is hung up and the status polled until it
// is gone (or the dial is aborted).
void ResetAttempt(RasConnectionHandle link, RASCONNSTATUSA& status, TRasDialDlg& dialog) {
  Ras().HangUp(link);
  WaitUntilClosed(link, status, [&] { return CheckAbort(link, status, dialog); });
}

// One attempt of a dial; true when the link is connected.
bool DialOnce(TDialUpConnection& connection, RASDIALPARAMSA& params, TRasDialDlg& dialog) {
  RasConnectionHandle link = nullptr;
  const uint32_t started = Ras().Dial(nullptr, nullptr, &params, RAS_NOTIFIER_FUNC1,
                                      reinterpret_cast<void*>(&RasDialNotify), &link);
  connection.Link = reinterpret_cast<uintptr_t>(link);
  if (started != 0) {
    dialog.AddStatusLine(RasErrorText(started, kDialErrorTextChars));
    return false;
  }
  RASCONNSTATUSA status{};
  Clock().Wait(kDialStartWaitMs);
  for (;;) {
    if (CheckAbort(link, status, dialog)) break;
    GetDialStatus(link, status);
    if (status.rasconnstate >= RAS_STATE_CONNECTED ||
        (status.dwError != 0 && status.dwError != RAS_ERROR_PENDING))
      break;
    Clock().Wait(kPollMs);
  }
  DebugOut("RasConnStatus.dwError = %d\n", static_cast<int>(status.dwError));
  if (status.dwError == 0) {
    DebugOut("Verbindung errichtet\n");
    return true;
  }
  // A failed attempt shows its error text; an abort has said so already.
  if (!dialog.Abort) dialog.AddStatusLine(RasErrorText(status.dwError, kDialErrorTextChars));
  DialogServices().Beep();
  DebugOut("Verbindung zur\xC3\xBC" "cksetzen\n");
  ResetAttempt(link, status, dialog);
  return false;
}

// The countdown between two attempts; the retry button ends it early.
void CountDown(TDialUpConnection& connection, TRasDialDlg& dialog) {
  RASCONNSTATUSA status{};
  dialog.RetryNow = false;
  dialog.ShowRetry(true);
  for (int32_t n = connection.Delay * 10; n > 0;) {
    dialog.SetDelayText(Numbered(ApiDlgsText::DialDelay, (n + 9) / 10));
    Clock().Wait(kPollMs);
    if (CheckAbort(HandleOf(connection.Link), status, dialog)) break;
    --n;
    if (dialog.RetryNow) break;
  }
  dialog.SetDelayText("");
  dialog.ShowRetry(false);
}

}  // namespace

IDialClock* SetDialClock(IDialClock* clock) {
  IDialClock* former = g_clock;
  g_clock = clock;
  return former;
}

void SetGuiQueue(TGuiQueue queue) { GuiQueue() = std::move(queue); }

TRasDialLinks& RasDialLinks() {
  static TRasDialLinks links;
  return links;
}

std::vector<const TDialUpConnection*> OpenDialUpLinks() {
  std::lock_guard<std::mutex> guard(g_linksLock);
  return {g_openLinks.begin(), g_openLinks.end()};
}

void HangUpAndWait(RasConnectionHandle link) {
  Ras().HangUp(link);
  RASCONNSTATUSA status{};
  WaitUntilClosed(link, status, nullptr);
}

bool FindActiveLink(TDialUpConnection& connection, const std::string& entry) {
  std::vector<RASCONNA> links(kMostActiveLinks);
  links[0].dwSize = sizeof(RASCONNA);
  uint32_t size = static_cast<uint32_t>(links.size() * sizeof(RASCONNA));
  uint32_t count = 0;
  if (Ras().EnumConnections(links.data(), &size, &count) != 0) return false;
  for (uint32_t i = std::min(count, kMostActiveLinks); i-- > 0;) {
    const RASCONNA& link = links[i];
    if (!EqualNoCase(RasFieldText(link.szEntryName), entry))
      continue;
    RASCONNSTATUSA status{};
    status.dwSize = sizeof status;
    if (Ras().GetConnectStatus(link.hrasconn, &status) != 0) return false;
    if (status.rasconnstate == RAS_STATE_CONNECTED) {
      connection.Link = reinterpret_cast<uintptr_t>(link.hrasconn);
      return true;
    }
    HangUpAndWait(link.hrasconn);
    return false;
  }
  return false;
}

bool ExecuteDialDlg(TDialUpConnection& connection) {
  DebugOut("In ExecuteDialDlg...\n");
  RASDIALPARAMSA params;
  if (!ReadDialParams(connection.Entry, params)) return false;
  TRasDialDlg dialog;
  dialog.SetEntry(connection.Entry);
  DialogServices().ShowForm(dialog);
  const int32_t attempts = std::max(connection.Attempts, 1);
  for (int32_t i = 1;; ++i) {
    DebugOut("Verbindungsversuch: %d\n", i);
    connection.Link = 0;
    dialog.Abort = false;
    dialog.AddStatusLine(Numbered(ApiDlgsText::DialingTry, i));
    if (DialOnce(connection, params, dialog)) {
      dialog.Finish();
      return true;
    }
    if (i >= attempts || dialog.Abort) break;
    CountDown(connection, dialog);
    if (dialog.Abort) break;
  }
  dialog.Finish();
  connection.Link = 0;
  DebugOut("Verbindungsaufbau fehlgeschlagen...\n");
  return false;
}

void RasDialNotify(RasConnectionHandle link, uint32_t message, uint32_t state, uint32_t error,
                   uint32_t /*extended_error*/) {
  if (message != RAS_DIAL_EVENT) return;
  std::vector<uint64_t> reported;
  {
    std::lock_guard<std::mutex> guard(g_linksLock);
    for (auto member = g_openLinks.rbegin(); member != g_openLinks.rend(); ++member) {
      if ((*member)->Link == reinterpret_cast<uintptr_t>(link)) reported.push_back((*member)->Serial);
    }
  }
  for (uint64_t serial : reported) TDialUpConnection::OnRasEvent(serial, state, error);
}

void TDialUpConnection::OnRasEvent(uint64_t serial, uint32_t state, uint32_t /*error*/) {
  if (state != RAS_STATE_DISCONNECTED) return;
  auto lost = [serial] {
    TDialUpConnection* connection = nullptr;
    {
      std::lock_guard<std::mutex> guard(g_linksLock);
      const auto alive = g_alive.find(serial);
      if (alive != g_alive.end()) connection = alive->second;
    }
    if (connection != nullptr) connection->Owner.OnLinkLost();
  };
  const TGuiQueue& queue = GuiQueue();
  if (!queue || !queue(lost)) lost();
}

TDialUpConnection::TDialUpConnection(TRemoteConnection& owner) : Owner(owner) {
  std::lock_guard<std::mutex> guard(g_linksLock);
  Serial = g_nextSerial++;
  g_alive[Serial] = this;
}

TDialUpConnection::~TDialUpConnection() {
  DialUpLinks().Forget(*this);
  std::lock_guard<std::mutex> guard(g_linksLock);
  g_alive.erase(Serial);
}

bool TRasDialLinks::Establish(TDialUpConnection& connection) {
  if (!RasAvailable()) return false;
  bool made = false;
  try {
    made = FindActiveLink(connection, connection.Entry) || ExecuteDialDlg(connection);
  } catch (const ERasNotLoaded&) {
    made = false;
  }
  if (made) Join(connection);
  return made;
}

void TRasDialLinks::HangUp(TDialUpConnection& connection) {
  if (connection.Link == 0) return;
  const bool shared = Leave(connection);
  try {
    if (!shared) HangUpAndWait(HandleOf(connection.Link));
  } catch (const ERasNotLoaded&) {
  }
  connection.Link = 0;
}

void TRasDialLinks::Forget(TDialUpConnection& connection) {
  std::lock_guard<std::mutex> guard(g_linksLock);
  std::erase(g_openLinks, &connection);
}

bool TRasDialLinks::EditDialUpSettings(TDialUpSettings& settings) {
  if (!RasAvailable()) return false;
  try {
    TFrmEditDialUp form;
    form.Attempts = settings.Attempts;
    form.Delay = settings.Delay;
    if (DialogServices().ShowModal(form) != ModalResult::Ok) return false;
    settings.Entry = form.SelectedEntry();
    settings.Attempts = form.Attempts;
    settings.Delay = form.Delay;
    return true;
  } catch (const ERasNotLoaded&) {
    return false;
  }
}
