// Dial-up links against the remote-access stand-in (build/outside/rasapi32),
// steered by a script file per test, with the dial's waits compressed.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "apidlgs_test_support.h"
#include "base/debug_out.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/apidlgs/edit_dial_up_form.h"
#include "dialogs/apidlgs/ras_binding.h"
#include "dialogs/apidlgs/ras_dial_dialog.h"
#include "dialogs/apidlgs/ras_dial_links.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

using apidlgs_test::kDigestOfGeheim;
using apidlgs_test::TRasAvailable;
using apidlgs_test::TRecordingClientApi;
using apidlgs_test::WriteConnection;

constexpr char kTexts[] =
    "text 623 The phone book entry was not found.\n"
    "text 678 There was no answer.\n";

// Every attempt of "ISP" fails with 678 at once.
constexpr char kNoAnswer[] =
    "entry ISP\n"
    "logon alice secret\n"
    "event 0 1 0 678\n";

constexpr char kConnects[] =
    "entry ISP\n"
    "logon alice secret\n"
    "event 0 8192 0\n";

// Each wait moves the time on at once and lets the test act as the user.
class TCompressedClock : public IDialClock {
 public:
  TCompressedClock() : m_former(SetDialClock(this)) {}
  ~TCompressedClock() override { SetDialClock(m_former); }
  void Wait(uint32_t ms) override {
    Now += ms;
    if (OnWait) OnWait();
  }
  uint64_t Now = 0;
  std::function<void()> OnWait;

 private:
  IDialClock* m_former;
};

// A view that keeps what the dial dialog's memo showed last.
// The dial dialog's view: keeps its memo, and tells the services when the
// dialog is gone (it lives on the stack of the dialling call).
struct TDialSeen {
  TRasDialDlg* Dialog = nullptr;  // the dial dialog while it exists
  bool Shown = false;             // a dial dialog was shown
  bool ShowingAtEnd = false;      // the last one still showed when it was destroyed
  std::string Memo;               // what the dial dialog's memo showed last
};

class TMemoView : public IFormView {
 public:
  TMemoView(TFormPresenter& form, TDialSeen& seen) : m_form(form), m_seen(seen) {}
  ~TMemoView() override {
    m_seen.ShowingAtEnd = m_form.IsShowing();
    m_seen.Dialog = nullptr;
  }
  void Refresh() override { m_seen.Memo = m_form.Form().Get<TMemoState>("StatusMemo").Text; }

 private:
  TFormPresenter& m_form;
  TDialSeen& m_seen;
};

// The scripted services that also keep the dial dialog while it is shown.
class TDialServices : public TScriptedDialogServices, public TDialSeen {
 public:
  void ShowForm(TFormPresenter& form) override {
    if (auto* dialog = dynamic_cast<TRasDialDlg*>(&form)) {
      Dialog = dialog;
      Shown = true;
      form.SetView(std::make_unique<TMemoView>(form, *this));
    }
    TScriptedDialogServices::ShowForm(form);
  }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The GUI thread's queue for the lifetime of the object: calls queued from
// any thread wait until the test runs them.
class TGuiThreadQueue {
 public:
  TGuiThreadQueue() {
    SetGuiQueue([this](std::function<void()> call) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_queued.push_back(std::move(call));
      return true;
    });
  }
  ~TGuiThreadQueue() { SetGuiQueue(nullptr); }
  // Polls until a call is queued; false after 10 s.
  bool WaitForCall() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_queued.empty()) return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Runs the calls queued so far on the calling thread.
  void Run() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      calls.swap(m_queued);
    }
    for (auto& call : calls) call();
  }

 private:
  std::mutex m_lock;
  std::vector<std::function<void()>> m_queued;
};

class DialUp : public apidlgs_test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Remember("HALCYRA_LIB_DIR");
    Remember("HALCYRA_RAS_SCRIPT");
    Remember("HALCYRA_RAS_LOG");
    setenv("HALCYRA_LIB_DIR", RASAPI32_STANDIN_DIR, 1);
    setenv("HALCYRA_RAS_SCRIPT", (dir_ / "script").c_str(), 1);
    setenv("HALCYRA_RAS_LOG", (dir_ / "log").c_str(), 1);
    former_mask_ = DebugOutLevelMask.load();
    DebugOutLevelMask = -1;
    SetDebugOutputDestination(0, DEBUGOUT_DEST_DEBUGGER);
    clock_.OnWait = [this] { Watch(); };
  }
  void TearDown() override {
    DebugOutLevelMask = former_mask_;
    for (auto& [name, value] : saved_env_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    RegistryTest::TearDown();
  }
  void Remember(const char* name) {
    const char* value = std::getenv(name);
    saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  void Script(const std::string& text) {
    std::ofstream(dir_ / "script", std::ios::trunc) << kTexts << text;
  }
  std::string Log() const {
    std::ifstream in(dir_ / "log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // At every wait: what the dial dialog shows, and the test's own step.
  void Watch() {
    TRasDialDlg* dialog = dialogs_.Dialog;
    if (dialog == nullptr || !dialog->IsShowing()) return;
    const std::string delay = dialog->Form().Get<TLabelState>("lbDelay").Caption;
    if (!delay.empty()) delays_.push_back(delay);
    if (Step) Step(*dialog);
  }
  // A dial-up connection of "ISP" with the password saved, in the list
  // (loaded again: connections taken from it before are gone).
  TRemoteConnection& Saved(const std::string& name, int32_t attempts, int32_t delay) {
    Write(name, attempts, delay);
    list_.Load();
    return Find(name);
  }
  void Write(const std::string& name, int32_t attempts, int32_t delay) {
    compat::RegistryKey key = Connection(name);
    WriteConnection(key, "10.0.0.5", "Sysadmin", 1, kDigestOfGeheim, ConnectionType::DialUp);
    key.WriteString("DialUpEntryname", "ISP");
    key.WriteDword("DialUpRetries", static_cast<uint32_t>(attempts));
    key.WriteDword("DialUpDelay", static_cast<uint32_t>(delay));
  }
  TRemoteConnection& Find(const std::string& name) {
    for (int i = 0; i < list_.Count(); ++i) {
      if (list_.Item(i).Name == name) return list_.Item(i);
    }
    throw std::runtime_error("no connection " + name);
  }
  // Dials the entry with the attempts and delay; the standard error of it.
  std::string Dial(int32_t attempts, int32_t delay, bool& result) {
    TRemoteConnection& connection = Saved("Office", attempts, delay);
    ::testing::internal::CaptureStderr();
    result = connection.DialUp->Establish();
    return testing::internal::GetCapturedStderr();
  }

  compat::testing::TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  int32_t former_mask_ = 0;
  TRasAvailable ras_{true};
  TCompressedClock clock_;
  TDialServices dialogs_;
  TRecordingClientApi api_;
  TRemoteConnectionList list_{api_};
  std::vector<std::string> delays_;
  std::function<void(TRasDialDlg&)> Step;
};

TEST_F(DialUp, WithoutTheLibraryTheProbeFailsAndNothingIsDialled) {
  compat::testing::TempDir empty;
  setenv("HALCYRA_LIB_DIR", empty.path().c_str(), 1);
  ::testing::internal::CaptureStderr();
  SetRasAvailable(CheckRasAvailable());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(RasAvailable());
  EXPECT_NE(err.find("TryToLoadRASDll\n"), std::string::npos) << err;
  EXPECT_NE(err.find("RASAPI32.DLL CANNOT BE LOADED\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Shit...\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("LOADED SUCCESSFULLY"), std::string::npos) << err;
  EXPECT_THROW(Ras(), ERasNotLoaded);

  Script(kConnects);
  TRemoteConnection& office = Saved("Office", 1, 0);
  dialogs_.ExpectModal("TFrmEditConnection", [](TFormPresenter& form) {
    EXPECT_FALSE(form.Form().Get<TRadioButtonState>("RBConnectViaModem").Enabled);
    EXPECT_FALSE(form.Form().Get<TButtonState>("BtnDialUpSettings").Enabled);
    form.Click("BtnCancel");
  });
  EXPECT_FALSE(office.EditProperties(list_));
  EXPECT_FALSE(office.DialUp->Establish());
  TDialUpSettings settings;
  EXPECT_FALSE(RasDialLinks().EditDialUpSettings(settings));
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(dialogs_.Shown);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(DialUp, WithTheLibraryTheProbeSucceeds) {
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(CheckRasAvailable());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("TryToLoadRASDll\nRASAPI32.DLL LOADED SUCCESSFULLY\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Alles klar...\n"), std::string::npos) << err;
  EXPECT_NE(Log().find("RasHangUpA handle=0"), std::string::npos) << Log();
}

TEST_F(DialUp, NoRetriesDialOnceWithoutACountdown) {
  Script(kNoAnswer);
  bool made = true;
  Dial(0, 10, made);
  EXPECT_FALSE(made);
  EXPECT_EQ(Count(Log(), "RasDialA "), 1u) << Log();
  EXPECT_TRUE(delays_.empty());
  EXPECT_EQ(dialogs_.Beeps(), 1);
}

TEST_F(DialUp, NoDelayRetriesAtOnceWithoutADelayLine) {
  Script(kNoAnswer);
  bool made = true;
  Dial(2, 0, made);
  EXPECT_FALSE(made);
  EXPECT_EQ(Count(Log(), "RasDialA "), 2u) << Log();
  EXPECT_TRUE(delays_.empty());
}

TEST_F(DialUp, EveryAttemptFailsAndTheCountdownShowsTheSecondsLeft) {
  Script(kNoAnswer);
  bool made = true;
  const std::string err = Dial(3, 10, made);
  EXPECT_FALSE(made);
  EXPECT_EQ(dialogs_.Memo,
            "Dialing (1. try)\nThere was no answer.\nDialing (2. try)\nThere was no answer.\n"
            "Dialing (3. try)\nThere was no answer.");
  // Renewed every tenth of a second, the seconds rounded up, in both countdowns.
  std::vector<std::string> expected;
  for (int countdown = 0; countdown < 2; ++countdown) {
    for (int n = 100; n > 0; --n) expected.push_back("Delay " + std::to_string((n + 9) / 10) + " seconds");
  }
  EXPECT_EQ(delays_, expected);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "RasDialA "), 3u) << log;
  EXPECT_EQ(Count(log, "RasHangUpA "), 3u) << log;
  EXPECT_EQ(log.find("password"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
  for (const char* line : {"In ExecuteDialDlg...\n", "Verbindungsversuch: 1\n", "Verbindungsversuch: 3\n",
                           "RasConnStatus.dwError = 678\n", "Verbindung zurücksetzen\n",
                           "Verbindungsaufbau fehlgeschlagen...\n"})
    EXPECT_NE(err.find(line), std::string::npos) << line;
  EXPECT_EQ(err.find("Verbindung errichtet"), std::string::npos);
  EXPECT_TRUE(dialogs_.Shown);
  EXPECT_EQ(dialogs_.Dialog, nullptr);
  EXPECT_FALSE(dialogs_.ShowingAtEnd);
}

TEST_F(DialUp, RetryNowStartsTheNextAttemptAtOnce) {
  Script(kNoAnswer);
  Step = [this](TRasDialDlg& dialog) {
    if (delays_.size() == 3 && dialog.Form().Get<TButtonState>("BtnRetry").Visible) dialog.Click("BtnRetry");
  };
  bool made = true;
  Dial(2, 10, made);
  EXPECT_FALSE(made);
  EXPECT_EQ(delays_.size(), 3u);
  EXPECT_EQ(Count(Log(), "RasDialA "), 2u);
}

TEST_F(DialUp, AbortAndACloseRequestDuringTheCountdownEndTheDial) {
  Write("Abort", 3, 10);
  Write("Close", 3, 10);
  list_.Load();
  for (bool close : {false, true}) {
    delays_.clear();
    std::remove((dir_ / "log").c_str());
    Script(kNoAnswer);
    Step = [this, close](TRasDialDlg& dialog) {
      if (delays_.size() != 5) return;
      if (close) {
        dialog.Close();
        EXPECT_TRUE(dialog.IsShowing());
      } else {
        dialog.Click("BtnAbort");
      }
    };
    TRemoteConnection& connection = Find(close ? "Close" : "Abort");
    EXPECT_FALSE(connection.DialUp->Establish());
    EXPECT_EQ(delays_.size(), 5u);
    EXPECT_EQ(Count(Log(), "RasDialA "), 1u) << Log();
    EXPECT_EQ(dialogs_.Memo.substr(dialogs_.Memo.rfind('\n') + 1), "Aborted by user");
    EXPECT_EQ(connection.DialUp->Link, 0u);
    EXPECT_TRUE(OpenDialUpLinks().empty());
  }
}

TEST_F(DialUp, TheSameStatusTextTwiceGivesOneLine) {
  TRasDialDlg dialog;
  for (const char* line : {"Dialing (1. try)", "DIALING (1. TRY)", "", "No answer", "No answer", "Dialing (1. try)"})
    dialog.AddStatusLine(line);
  EXPECT_EQ(dialog.Form().Get<TMemoState>("StatusMemo").Text, "Dialing (1. try)\nNo answer\nDialing (1. try)");
}

TEST_F(DialUp, TheDialDialogHasItsCaptionButtonsAndSize) {
  TRasDialDlg dialog;
  dialog.SetEntry("ISP");
  const TFormState& form = dialog.Form();
  EXPECT_EQ(form.Caption, "Connecting to ISP");
  EXPECT_EQ(form.ClientWidth, 358);
  EXPECT_EQ(form.ClientHeight, 138);
  EXPECT_EQ(form.Position, TFormPosition::ScreenCenter);
  EXPECT_TRUE(form.BlocksOtherWindows);
  EXPECT_TRUE(form.Get<TMemoState>("StatusMemo").ReadOnly);
  EXPECT_EQ(form.Get<TButtonState>("BtnAbort").Caption, "Abort");
  EXPECT_EQ(form.CancelButton, "BtnAbort");
  EXPECT_EQ(form.Get<TButtonState>("BtnRetry").Caption, "&Retry now");
  EXPECT_FALSE(form.Get<TButtonState>("BtnRetry").Visible);
}

TEST_F(DialUp, UnreadableDialParametersFailAtOnceWithoutTheDialog) {
  Script("entry Other\n");
  bool made = true;
  const std::string err = Dial(3, 10, made);
  EXPECT_FALSE(made);
  EXPECT_NE(err.find("Error in RasGetEntryDialParams: ERROR_CANNOT_FIND_PHONEBOOK_ENTRY\n"), std::string::npos)
      << err;
  EXPECT_FALSE(dialogs_.Shown);
  EXPECT_EQ(Count(Log(), "RasDialA "), 0u);
}

TEST_F(DialUp, TwoSavedConnectionsShareTheLinkOfOneEntry) {
  Script(kConnects);
  Write("First", 1, 0);
  Write("Second", 1, 0);
  list_.Load();
  TRemoteConnection& first = Find("First");
  TRemoteConnection& second = Find("Second");
  int32_t handle1 = 0;
  int32_t handle2 = 0;
  ASSERT_TRUE(first.Connect(handle1, ClientKind::Database, list_));
  EXPECT_EQ(Count(Log(), "RasDialA "), 1u);
  ASSERT_TRUE(second.Connect(handle2, ClientKind::Database, list_));
  EXPECT_EQ(Count(Log(), "RasDialA "), 1u) << Log();
  EXPECT_EQ(first.DialUp->Link, second.DialUp->Link);
  EXPECT_NE(first.DialUp->Link, 0u);
  EXPECT_EQ(OpenDialUpLinks().size(), 2u);

  EXPECT_TRUE(first.Disconnect(handle1, ClientKind::Database));
  EXPECT_EQ(Count(Log(), "RasHangUpA "), 0u) << Log();
  EXPECT_EQ(first.DialUp->Link, 0u);
  EXPECT_TRUE(second.Disconnect(handle2, ClientKind::Database));
  EXPECT_EQ(Count(Log(), "RasHangUpA "), 1u) << Log();
  EXPECT_TRUE(OpenDialUpLinks().empty());
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(DialUp, AFailedLogonLeavesTheLinkUpForTheNextConnectToTakeOver) {
  Script(kConnects);
  TRemoteConnection& office = Saved("Office", 1, 0);
  api_.ConnectWorks = false;
  dialogs_.ExpectMessage("", "Connect to server failed with the message:\n'Unknown error'\n\nTry it again later...",
                         ModalResult::Ok);
  int32_t handle = 0;
  EXPECT_FALSE(office.Connect(handle, ClientKind::Database, list_));
  EXPECT_NE(office.DialUp->Link, 0u);
  api_.ConnectWorks = true;
  ASSERT_TRUE(office.Connect(handle, ClientKind::Database, list_));
  EXPECT_EQ(Count(Log(), "RasDialA "), 1u) << Log();
  EXPECT_EQ(OpenDialUpLinks().size(), 1u);
  EXPECT_TRUE(office.Disconnect(handle, ClientKind::Database));
  EXPECT_EQ(Count(Log(), "RasHangUpA "), 1u) << Log();
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(DialUp, ALinkOfTheEntryInAnotherStateIsHungUpBeforeAFreshDial) {
  Script(std::string(kConnects) + "active 3\n");
  bool made = false;
  Dial(1, 0, made);
  EXPECT_TRUE(made);
  const std::string log = Log();
  const size_t hangUp = log.find("RasHangUpA handle=1");
  ASSERT_NE(hangUp, std::string::npos) << log;
  EXPECT_LT(hangUp, log.find("RasDialA "));
  EXPECT_EQ(Count(log, "RasDialA "), 1u);
}

TEST_F(DialUp, AConnectedLinkOfTheEntryIsTakenOverWithoutDialling) {
  Script("entry isp\nactive 8192\n");
  TRemoteConnection& office = Saved("Office", 1, 0);
  EXPECT_TRUE(office.DialUp->Establish());
  EXPECT_NE(Log().find("active handle=" + std::to_string(office.DialUp->Link) + " entry=isp state=8192"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Count(Log(), "RasDialA "), 0u);
  EXPECT_FALSE(dialogs_.Shown);
}

TEST_F(DialUp, ALinkThatNeverClosesEndsTheHangUpAfterTenSeconds) {
  Script(std::string(kConnects) + "hangup-polls never\n");
  TRemoteConnection& office = Saved("Office", 1, 0);
  ASSERT_TRUE(office.DialUp->Establish());
  const uint64_t start = clock_.Now;
  ::testing::internal::CaptureStderr();
  office.DialUp->HangUp();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(clock_.Now - start, kHangUpWaitMs);
  EXPECT_NE(err.find("HangUp: link did not close\n"), std::string::npos) << err;
  EXPECT_EQ(office.DialUp->Link, 0u);
  EXPECT_TRUE(OpenDialUpLinks().empty());
}

TEST_F(DialUp, ADroppedLinkDisconnectsTheClientOnTheGuiThread) {
  Script(std::string(kConnects) + "drop 200\n");
  TGuiThreadQueue gui;
  TRemoteConnection& office = Saved("Office", 1, 0);
  int32_t handle = 0;
  ASSERT_TRUE(office.Connect(handle, ClientKind::Database, list_));
  api_.Calls.clear();
  ASSERT_TRUE(gui.WaitForCall());
  EXPECT_TRUE(office.Connected);  // nothing happens on the library's thread
  EXPECT_TRUE(api_.Calls.empty());
  gui.Run();
  EXPECT_FALSE(office.Connected);
  EXPECT_EQ(api_.Calls, (std::vector<std::string>{"TaviAPI_Database_Disconnect(" + std::to_string(handle) + ")",
                                                   "TaviAPI_Database_Destroy(" + std::to_string(handle) + ")"}));
  EXPECT_EQ(office.DialUp->Link, 0u);
}

TEST_F(DialUp, ADropQueuedForAConnectionThatIsGoneDoesNothing) {
  Script(std::string(kConnects) + "drop 100\n");
  TGuiThreadQueue gui;
  {
    TRemoteConnection& office = Saved("Office", 1, 0);
    ASSERT_TRUE(office.DialUp->Establish());
    ASSERT_TRUE(gui.WaitForCall());
    list_.Unload();
  }
  gui.Run();
  EXPECT_TRUE(api_.Calls.empty());
}

// --- The dial-up settings dialog ---

constexpr char kPhoneBook[] =
    "entry ISP\n"
    "logon alice secret office 0301234\n"
    "entry Backup\n"
    "logon bob - - -\n";

TEST_F(DialUp, TheSettingsDialogShowsTheFirstEntryAndCancelWritesNothing) {
  Script(kPhoneBook);
  TFrmEditDialUp form;
  form.Attempts = 7;
  form.Delay = 30;
  dialogs_.ExpectModal("TFrmEditDialUp", [](TFormPresenter& shown) {
    const TFormState& f = shown.Form();
    const auto& entries = f.Get<TComboBoxState>("cbDialUpConnections");
    ASSERT_EQ(entries.Items.size(), 2u);
    EXPECT_EQ(entries.ItemIndex, 0);
    EXPECT_EQ(f.Get<TEditState>("edUsername").Text, "alice");
    EXPECT_EQ(f.Get<TEditState>("edPassword").Text, "secret");
    EXPECT_EQ(f.Get<TEditState>("edPassword").PasswordChar, '*');
    EXPECT_EQ(f.Get<TEditState>("edDomain").Text, "office");
    EXPECT_EQ(f.Get<TEditState>("edCallback").Text, "0301234");
    EXPECT_EQ(f.Get<TSpinEditState>("edDialRepeatCount").Value, 7);
    EXPECT_EQ(f.Get<TSpinEditState>("edDialDelay").Value, 30);
    EXPECT_EQ(f.Get<TSpinEditState>("edDialDelay").MaxValue, 999);
    shown.ChooseItem("cbDialUpConnections", 1);
    EXPECT_EQ(f.Get<TEditState>("edUsername").Text, "bob");
    shown.Click("BtnCancel");
  });
  EXPECT_EQ(dialogs_.ShowModal(form), ModalResult::Cancel);
  EXPECT_EQ(form.Form().Caption, "Configure Dial-Up connection");
  EXPECT_EQ(form.Form().ClientWidth, 318);
  EXPECT_EQ(form.Form().ClientHeight, 363);
  EXPECT_EQ(Count(Log(), "RasSetEntryDialParamsA"), 0u) << Log();
  EXPECT_EQ(form.Attempts, 7);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(DialUp, OkWritesTheLogonDataAndTheSpinsThroughTheOpener) {
  Script(kPhoneBook);
  dialogs_.ExpectModal("TFrmEditDialUp", [](TFormPresenter& shown) {
    shown.ChooseItem("cbDialUpConnections", 1);
    shown.Form().Get<TEditState>("edUsername").Text = "bob2";
    shown.Form().Get<TSpinEditState>("edDialRepeatCount").SetValue(4);
    shown.Form().Get<TSpinEditState>("edDialDelay").SetValue(0);
    shown.Click("BtnOk");
  });
  TDialUpSettings settings{"ISP", 5, 10};
  ASSERT_TRUE(RasDialLinks().EditDialUpSettings(settings));
  EXPECT_EQ(settings.Entry, "Backup");
  EXPECT_EQ(settings.Attempts, 4);
  EXPECT_EQ(settings.Delay, 0);
  const std::string log = Log();
  EXPECT_NE(log.find("RasSetEntryDialParamsA phonebook=- entry=Backup phone= callback= user=bob2 password=empty "
                     "domain= remove-password=0 -> 0"),
            std::string::npos)
      << log;
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(DialUp, OkForAnEntryRemovedMeanwhileSaysItCannotBeFound) {
  Script(kPhoneBook);
  dialogs_.ExpectModal("TFrmEditDialUp", [this](TFormPresenter& shown) {
    Script("entry Backup\n");
    shown.Click("BtnOk");
  });
  dialogs_.ExpectMessage("", "Could not find phonebook entry!", ModalResult::Ok);
  TFrmEditDialUp form;
  EXPECT_EQ(dialogs_.ShowModal(form), ModalResult::Ok);
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Type, TMessageType::Error);
  EXPECT_EQ(dialogs_.Messages()[0].Buttons, ButtonOk);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(DialUp, AddAndPropertiesRunTheLibrarysPhoneBookDialogs) {
  Script(std::string(kPhoneBook) + "create-result 0 Mobile\nedit-result 0 ISP2\n");
  TFrmEditDialUp form;
  dialogs_.ExpectModal("TFrmEditDialUp", [](TFormPresenter& shown) {
    const auto& entries = shown.Form().Get<TComboBoxState>("cbDialUpConnections");
    shown.Click("BtnAddConnection");
    ASSERT_EQ(entries.Items.size(), 3u);
    EXPECT_EQ(entries.Items[2].Text, "Mobile");
    EXPECT_EQ(entries.ItemIndex, 0);
    shown.Click("BtnEditConnection");
    EXPECT_EQ(entries.Items[0].Text, "ISP2");
    EXPECT_EQ(entries.ItemIndex, 0);
    shown.Click("BtnCancel");
  });
  dialogs_.ShowModal(form);
  EXPECT_NE(Log().find("RasEditPhonebookEntryA window=1 phonebook=- entry=ISP -> 0"), std::string::npos) << Log();
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(DialUp, PhoneBookErrorsOfTheSettingsDialogAreLogged) {
  Script(std::string(kPhoneBook) + "create-result 691\n");
  TFrmEditDialUp form;
  dialogs_.ExpectModal("TFrmEditDialUp", [](TFormPresenter& shown) {
    shown.Click("BtnAddConnection");
    shown.Click("BtnCancel");
  });
  ::testing::internal::CaptureStderr();
  dialogs_.ShowModal(form);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error in BtnAddConnectionClick: unknown.\n"), std::string::npos) << err;
}

}  // namespace
