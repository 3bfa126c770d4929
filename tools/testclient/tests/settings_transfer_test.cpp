// The test client's settings in a registry of the test's own: the defaults of
// a first start, the values' table, the command history and the macro, the
// order in which a failure stops a load or a save, the protected passwords and
// the dates and times in the locale's formats (the fixed de_DE settings).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/time_stamp.h"
#include "dialogs/common/regional_settings.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "test_client_support.h"
#include "tools/testclient/command_macro.h"
#include "tools/testclient/settings_transfer.h"
#include "tools/testclient/statistics_page.h"

namespace testclient_test {
namespace {

using Texts = std::vector<std::string>;

// Runs every test under fixed de_DE settings, so that dates and times have one known text form
// whatever the machine's locale is.
class SettingsTest : public TestClientTest {
 protected:
  // SetRegionalSettings returns the settings it replaces. TearDown has to put them back before the
  // fixture is destroyed, since the pointer set here leads to the member m_german.
  void SetUp() override { m_former = SetRegionalSettings(&m_german); }
  void TearDown() override { SetRegionalSettings(m_former); }

  static compat::RegistryKey Settings() { return Key(kCurrentKey); }
  static std::string Sub(const char* name) { return std::string(kCurrentKey) + "\\" + name; }
  static uint32_t Dword(const std::string& path, const char* name) {
    // Starts from a value other than 0, so that a read which leaves it untouched does not pass for
    // a stored 0.
    uint32_t value = 0xFFFFFFFF;
    Key(path).ReadDword(name, &value);
    return value;
  }
  // Gives kNone for a value that does not exist, which the tests use to show that a save never
  // reached it.
  static compat::RegistryType TypeOf(const char* name) {
    compat::RegistryType type = compat::RegistryType::kNone;
    Settings().QueryType(name, &type);
    return type;
  }
  // Gives the raw data whatever the type, so it can be used on a protected binary value as well as
  // on a text.
  static std::string Stored(const char* name) {
    compat::RegistryValue value;
    Settings().QueryValue(name, &value);
    return value.data;
  }
  // Closing a shown window is the way on which the settings are saved without a click on the save
  // button.
  void Close(TForm_TaviAPITestMain& window) {
    window.BeginShow(false);
    window.Close();
  }

  TScriptedDialogServices dialogs_;
  // Points the directory for per-user data files into the test's temporary directory for the life
  // of the fixture, so nothing of the real user is read or changed.
  compat::testing::ScopedEnv userData_{"XDG_DATA_HOME", temp_ / "data"};

 private:
  TFixedRegionalSettings m_german{"de_DE"};
  const IRegionalSettings* m_former = nullptr;
};

TEST(SettingsValues, The166ValuesInTheirOrder) {
  const auto& values = SettingsValues();
  // The numbers run from 1 without a gap, which lets the lookup further down use the number less
  // one as its index.
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].Number, static_cast<int>(i + 1));
  struct TRow {
    int Number;
    const char* Name;
    TSettingsKind Kind;
    const char* Default;
  };
  // Samples from the whole table, with most kinds present. Defaults in brackets are no literal
  // texts but are worked out at load: "(today)" becomes the current date and "(default password)"
  // the installation's password.
  for (const TRow& row : {TRow{1, "StartOutp1", TSettingsKind::Integer, "1"},
                          TRow{13, "Pwd1", TSettingsKind::Protected, "(default password)"},
                          TRow{16, "ActiveActionPage", TSettingsKind::PageIndex, "0"},
                          TRow{17, "FActionTypeID_GE", TSettingsKind::Boolean, "0"},
                          TRow{25, "FActionQsmII", TSettingsKind::TriState, "2"},
                          TRow{71, "ActionTypeID_GE", TSettingsKind::Number, "0"},
                          TRow{88, "ActionLocalDate_GE", TSettingsKind::Date, "(today)"},
                          TRow{127, "AlarmPK_LE", TSettingsKind::Number, "0"},
                          TRow{137, "CmdDelay", TSettingsKind::Integer, "0"},
                          TRow{166, "CB_StartBrowser", TSettingsKind::Boolean, "1"}}) {
    const TSettingsValue& value = values[static_cast<size_t>(row.Number - 1)];
    EXPECT_STREQ(value.Name, row.Name) << row.Number;
    EXPECT_EQ(value.Kind, row.Kind) << row.Number;
    EXPECT_STREQ(value.Default, row.Default) << row.Number;
  }
}

TEST_F(SettingsTest, AFirstStartShowsEveryDefault) {
  auto window = Window();
  const TFormState& f = window->Form();
  // Load and save reach a value through the control named in its entry, so an entry whose control
  // is not on the form could not be transferred.
  for (const TSettingsValue& value : SettingsValues()) EXPECT_NE(f.FindControl(value.Control), nullptr) << value.Name;
  EXPECT_EQ(f.Get<TSpinEditState>("Spin_StartOutp1").Value, 1);
  EXPECT_EQ(f.Get<TSpinEditState>("Spin_StartPIB").Value, 17);
  EXPECT_EQ(f.Get<TLabelState>("Lab_ActInp").Caption, "1");
  EXPECT_EQ(f.Get<TEditState>("Ed_Server").Text, "127.0.0.1");
  EXPECT_EQ(f.Get<TEditState>("Ed_User1").Text, "sysadmin");
  EXPECT_EQ(f.Get<TEditState>("Ed_Pwd1").Text, "bravopine");
  EXPECT_EQ(f.Get<TEditState>("Ed_Pwd2").Text, "");
  EXPECT_EQ(f.Get<TPageControlState>("PG_Actions").ActivePage, 0);
  // The defaults for dates and times come from the clock, so the expected ones have to be read
  // from it as well.
  const TQsmSystemTime now = GetLocalSystemTime();
  EXPECT_EQ(f.Get<TDateTimePickerState>("DT_AlarmLocalDate_LE").Date,
            (TDateValue{static_cast<int>(now.Year), static_cast<int>(now.Month), static_cast<int>(now.Day)}));
  // The hour alone is compared, as minutes and seconds may have moved on since the load.
  EXPECT_EQ(f.Get<TDateTimePickerState>("DT_ActionLocalTime_GE").Time.Hour, static_cast<int>(now.Hour));
  EXPECT_EQ(f.Get<TSpinEditState>("SP_AlarmMaxFetch").Value, 10);
  EXPECT_EQ(f.Get<TSpinEditState>("Spin_DigIORefreshTime").Value, 5);
  EXPECT_EQ(f.Get<TSpinEditState>("Spin_CmdDelay").Text, "10");  // 0 kept within the range
  for (const TStatisticsEvent& event : kStatisticsEvents)
    EXPECT_TRUE(f.Get<TCheckBoxState>("CB_" + std::string(event.Name)).Checked()) << event.Name;
  for (const char* box : {"CB_ShowStateQueries", "CB_ShowDBQueries", "CB_StartBrowser", "CB_ActionLastToFirst"})
    EXPECT_TRUE(f.Get<TCheckBoxState>(box).Checked()) << box;
  for (const char* group : {"RG_Acknowledged", "RG_Quitted", "RG_QsmII"}) EXPECT_EQ(f.Get<TRadioGroupState>(group).ItemIndex, 0);
  // The stored number is the state of the box: the default 2 of a tri-state value shows as grayed.
  EXPECT_EQ(f.Get<TCheckBoxState>("CB_ActionQsmII").State, TCheckState::Grayed);
  EXPECT_EQ(f.Get<TEditState>("Ed_AlarmPK_LE").Text, "0");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(SettingsTest, ValuesComeBackAfterAClose) {
  auto window = Window();
  TFormState& f = window->Form();
  // The new values differ from the defaults, so that a second window showing them must have read
  // them from the registry.
  f.Get<TSpinEditState>("Spin_StartInp2").SetValue(33);
  f.Get<TLabelState>("Lab_ActOut").Caption = "12";
  f.Get<TEditState>("Ed_User2").Text = "chief";
  f.Get<TPageControlState>("PG_Actions").ActivePage = 5;
  f.Get<TCheckBoxState>("CB_ActionQsmII").State = TCheckState::Unchecked;
  f.Get<TEditState>("Ed_StartMonitorGroupID_GE").Text = "-7";
  f.Get<TRadioGroupState>("RG_Quitted").ItemIndex = 2;
  f.Get<TDateTimePickerState>("DT_ActionLocalDate_LE").Date = {2025, 12, 24};
  f.Get<TDateTimePickerState>("DT_ActionLocalTime_LE").Time = {13, 14, 15, 0};
  f.Get<TCheckBoxState>("CB_UserLogin").SetChecked(false);
  f.Get<TSpinEditState>("Spin_AlarmTableRefreshTime").SetValue(7);
  f.Get<TSpinEditState>("Spin_CmdDelay").SetValue(250);
  Close(*window);
  // Dates and times are stored as text in the locale's format: {2025, 12, 24} becomes 24.12.2025
  // under de_DE. They can therefore be read back only under the same format.
  EXPECT_EQ(Stored("ActionLocalDate_LE"), "24.12.2025");
  EXPECT_EQ(Stored("ActionLocalTime_LE"), "13:14:15");
  // A number goes into an unsigned 32-bit value, so -7 is stored as 0xFFFFFFF9 and has to come
  // back as -7 below.
  EXPECT_EQ(Dword(kCurrentKey, "StartMonitorGroupID_GE"), static_cast<uint32_t>(-7));

  // The second window shares nothing with the first but the registry.
  auto next = Window();
  const TFormState& g = next->Form();
  EXPECT_EQ(g.Get<TSpinEditState>("Spin_StartInp2").Value, 33);
  EXPECT_EQ(g.Get<TLabelState>("Lab_ActOut").Caption, "12");
  EXPECT_EQ(g.Get<TEditState>("Ed_User2").Text, "chief");
  EXPECT_EQ(g.Get<TPageControlState>("PG_Actions").ActivePage, 5);
  EXPECT_EQ(g.Get<TCheckBoxState>("CB_ActionQsmII").State, TCheckState::Unchecked);
  EXPECT_EQ(g.Get<TEditState>("Ed_StartMonitorGroupID_GE").Text, "-7");
  EXPECT_EQ(g.Get<TRadioGroupState>("RG_Quitted").ItemIndex, 2);
  EXPECT_EQ(g.Get<TDateTimePickerState>("DT_ActionLocalDate_LE").Date, (TDateValue{2025, 12, 24}));
  EXPECT_EQ(g.Get<TDateTimePickerState>("DT_ActionLocalTime_LE").Time, (TTimeValue{13, 14, 15, 0}));
  EXPECT_FALSE(g.Get<TCheckBoxState>("CB_UserLogin").Checked());
  // The timers run at the loaded intervals.
  EXPECT_EQ(g.Get<TTimerState>("Timer_AlarmTableRefresh").Interval, 7000);
  // The spin edits hold seconds and the timers milliseconds: the 7 set above gives 7000, and an
  // interval of 5 seconds gives 5000.
  EXPECT_EQ(g.Get<TTimerState>("Timer_VideoStateRefresh").Interval, 5000);
  EXPECT_EQ(g.Get<TSpinEditState>("Spin_CmdDelay").Value, 250);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(SettingsTest, TheCommandHistoryKeepsItsFirst34AndLoadsUpToAGap) {
  auto window = Window();
  auto& commands = window->Form().Get<TComboBoxState>("CB_CommandList");
  commands.Clear();
  // Six more than are kept. The save takes them from the front, so entries 34 to 39 are lost and
  // the last one stored is 33.
  for (int i = 0; i < 40; ++i) commands.AddItem("CrossSwitch(" + std::to_string(i) + ",1,0)");
  window->Settings().SaveCommandList();
  std::vector<compat::RegistryValue> values;
  Key(Sub("CmdList")).EnumValues(&values);
  ASSERT_EQ(values.size(), 34u);
  // The names are the index padded to five digits, so sorting them as text gives the order of the
  // list.
  EXPECT_EQ(values.front().name, "00000");
  EXPECT_EQ(values.back().name, "00033");
  commands.Clear();
  window->Settings().LoadCommandList();
  ASSERT_EQ(commands.Items.size(), 34u);
  EXPECT_EQ(commands.ItemIndex, 0);
  EXPECT_EQ(commands.Text, "CrossSwitch(0,1,0)");
  EXPECT_EQ(commands.Items.back().Text, "CrossSwitch(33,1,0)");

  // The 34 old values have to go first, or 00002 would still be there and leave no gap.
  ASSERT_EQ(compat::RegistryKey::DeleteTree(compat::RegistryHive::kCurrentUser, Sub("CmdList")), compat::RegistryStatus::kOk);
  // The load counts up from 00000 and stops at the first missing name, so 00003 is never reached
  // and two entries remain. The 34 shown before are replaced, not added to.
  for (const char* name : {"00000", "00001", "00003"}) Key(Sub("CmdList")).WriteString(name, name);
  window->Settings().LoadCommandList();
  EXPECT_EQ(commands.Items.size(), 2u);
  EXPECT_EQ(commands.Text, "00000");
}

TEST_F(SettingsTest, ASaveStopsSilentlyAtTheFirstValueThatIsNoNumber) {
  // The two values stored beforehand lie behind the point of failure; finding them unchanged shows
  // that the save went no further.
  Settings().WriteDword("ActionTypeID_LE", 5);
  Key(Sub("CmdList")).WriteString("00000", "old");
  auto window = Window();
  TFormState& f = window->Form();
  f.Get<TEditState>("Ed_Server").Text = "10.0.0.1";
  // This is value 71, a number, and its text does not convert. The save writes in the order of the
  // table, so everything before it is stored and nothing from it on.
  f.Get<TEditState>("Ed_ActionTypeID_GE").Text = "abc";
  f.Get<TEditState>("Ed_ActionTypeID_LE").Text = "9";
  f.Get<TComboBoxState>("CB_CommandList").AddItem("new");
  // The argument gives the direction: false saves from the form to the registry, true loads. The
  // result is false when the transfer stopped early.
  EXPECT_FALSE(window->Settings().TransferSettings(false));
  EXPECT_EQ(Stored("Server"), "10.0.0.1");
  // The last value before the failing one, so the save did get as far as that.
  EXPECT_EQ(TypeOf("FAlarmPK_LE"), compat::RegistryType::kDword);  // value 70
  EXPECT_EQ(TypeOf("ActionTypeID_GE"), compat::RegistryType::kNone);
  // Still the 5 from the start and not the 9 of the form, since this value comes after the failing
  // one.
  EXPECT_EQ(Dword(kCurrentKey, "ActionTypeID_LE"), 5u);
  EXPECT_EQ(TypeOf("CB_StartBrowser"), compat::RegistryType::kNone);
  // The command list is saved after the table, so a failure in the table leaves it alone and "new"
  // is not written. The 1 in the listing is the registry type of a string.
  EXPECT_EQ(Values(Sub("CmdList")), "00000=1:old\n");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(SettingsTest, AnUnreadableTextEndsTheLoadThereAndAWrongIntegerGivesItsDefault) {
  Settings().WriteString("StartOutp1", "7");  // wrong type: the default, the load goes on
  Settings().WriteDword("StartOutp2", 21);
  Settings().WriteDword("Server", 5);          // a text of the wrong type
  Settings().WriteString("User1", "guard");  // after it
  // The load runs while the window is created, so the expected message has to be scripted before
  // that.
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "Invalid data type for 'Server'", ModalResult::Ok);
  auto window = Window();
  const TFormState& f = window->Form();
  EXPECT_EQ(f.Get<TSpinEditState>("Spin_StartOutp1").Value, 1);
  EXPECT_EQ(f.Get<TSpinEditState>("Spin_StartOutp2").Value, 21);
  EXPECT_EQ(f.Get<TEditState>("Ed_Server").Text, "127.0.0.1");
  // The registry holds "guard", but User1 comes after Server, where the load ended, so the form
  // keeps the default.
  EXPECT_EQ(f.Get<TEditState>("Ed_User1").Text, "sysadmin");
  EXPECT_EQ(dialogs_.Problems(), "");

  // A date that does not parse in the locale's format ends it the same way.
  Settings().WriteString("Server", "10.1.1.1");
  // Year first is not the de_DE order, so this text does not parse as a date there.
  Settings().WriteString("ActionLocalDate_GE", "2025-12-24");
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "'2025-12-24' is not a valid date", ModalResult::Ok);
  EXPECT_FALSE(window->Settings().TransferSettings(true));
  // With Server readable again the load gets past it to User1 and ends later, at the date.
  EXPECT_EQ(f.Get<TEditState>("Ed_User1").Text, "guard");
  EXPECT_EQ(f.Get<TEditState>("Ed_ActionText_LI").Text, "");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(SettingsTest, ClosingAfterARecordingAsksBeforeTheMacroIsOverwritten) {
  Key(Sub("MacroList")).WriteString("00000", "ClearVideoOutput(4)");
  for (int answer : {ModalResult::No, ModalResult::Yes}) {
    SCOPED_TRACE(answer);
    auto window = Window();
    // A new window loads the stored macro by itself, so the line seeded in the registry is in
    // memory before anything is recorded.
    ASSERT_EQ(*window->CommandMacro(), Texts{"ClearVideoOutput(4)"});
    window->Macro().ClearMacroList();
    window->Macro().AddMacroLine("CrossSwitch(1,2,0)");
    // This flag makes the close ask; the last window of the test, where it is not set, closes
    // without a question.
    window->MacroChanged = true;
    // The answer's number is part of the address, so each round stores a different text and cannot
    // pass on the value of the round before.
    window->Form().Get<TEditState>("Ed_Server").Text = "10.2.2." + std::to_string(answer);
    dialogs_.ExpectMessage("Warning", "Current macro in registry will be overwritten! Continue?", answer);
    Close(*window);
    // The answer decides about the macro alone: the other settings are saved after "No" as well as
    // after "Yes".
    EXPECT_EQ(Stored("Server"), "10.2.2." + std::to_string(answer));
    EXPECT_EQ(Values(Sub("MacroList")),
              answer == ModalResult::No ? "00000=1:ClearVideoOutput(4)\n" : "00000=1:CrossSwitch(1,2,0)\n");
    // The round with "Yes" has overwritten the seed, and the next window needs it again.
    Key(Sub("MacroList")).WriteString("00000", "ClearVideoOutput(4)");
  }
  // Without a change nothing is asked.
  auto window = Window();
  Close(*window);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(SettingsTest, LoadWithAMacroInMemoryAsksAndNoKeepsItWhileTheRestLoads) {
  Key(Sub("MacroList")).WriteString("00000", "ClearVideoOutput(4)");
  auto window = Window();
  // The window has loaded one line already, so the macro in memory now has two and differs from
  // the registry.
  window->Macro().AddMacroLine("CrossSwitch(1,2,0)");
  Settings().WriteString("Server", "10.9.9.9");
  // Two questions come one after the other: the first is about the load as a whole, the second
  // about the macro only. Answering "No" to the second does not call off the first.
  dialogs_.ExpectMessage("Warning", "Cancel all adjustments in surface?", ModalResult::Yes);
  dialogs_.ExpectMessage("Warning", "Overwrite all macro changes?", ModalResult::No);
  window->Click("Btn_LoadParams");
  EXPECT_EQ(*window->CommandMacro(), (Texts{"ClearVideoOutput(4)", "CrossSwitch(1,2,0)"}));
  EXPECT_EQ(window->Form().Get<TEditState>("Ed_Server").Text, "10.9.9.9");

  dialogs_.ExpectMessage("Warning", "Cancel all adjustments in surface?", ModalResult::Yes);
  dialogs_.ExpectMessage("Warning", "Overwrite all macro changes?", ModalResult::Yes);
  window->Click("Btn_LoadParams");
  // The stored macro replaces the one in memory and is not appended to it, so one line remains and
  // the size label follows.
  EXPECT_EQ(*window->CommandMacro(), Texts{"ClearVideoOutput(4)"});
  EXPECT_EQ(window->Form().Get<TLabelState>("Lab_MacroSize").Caption, "1");

  // "No" to the question of "Save" writes nothing.
  window->Form().Get<TEditState>("Ed_Server").Text = "10.3.3.3";
  dialogs_.ExpectMessage("Warning", "Overwrite all adjustments in the registry?", ModalResult::No);
  window->Click("Btn_SaveParams");
  EXPECT_EQ(Stored("Server"), "10.9.9.9");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(SettingsTest, PasswordsAreStoredProtectedAndAnEarlierPlainValueIsStillRead) {
  // A plain string in place of a protected value; the load takes it as it is, and the next save
  // turns it into a protected binary value without the user entering it again.
  Settings().WriteString("Pwd2", "abc");
  auto window = Window();
  EXPECT_EQ(window->Form().Get<TEditState>("Ed_Pwd2").Text, "abc");
  window->Form().Get<TEditState>("Ed_Pwd1").Text = "s3cret-pass";
  EXPECT_TRUE(window->Settings().TransferSettings(false));
  EXPECT_EQ(TypeOf("Pwd1"), compat::RegistryType::kBinary);
  EXPECT_EQ(TypeOf("Pwd2"), compat::RegistryType::kBinary);
  // The type alone would not show that the text is hidden, so the raw data is searched for the
  // password too.
  EXPECT_EQ(Stored("Pwd1").find("s3cret-pass"), std::string::npos);
  EXPECT_EQ(Stored("Pwd2").find("abc"), std::string::npos);
  // Searches the listing of the whole key, in case the password had been written under another
  // name.
  EXPECT_EQ(compat::testing::CurrentUserValues(kCurrentKey).find("s3cret"), std::string::npos);

  // Reading through a new window shows that the protected form can be opened again and gives the
  // same texts, including the one converted from a plain string.
  auto next = Window();
  EXPECT_EQ(next->Form().Get<TEditState>("Ed_Pwd1").Text, "s3cret-pass");
  EXPECT_EQ(next->Form().Get<TEditState>("Ed_Pwd2").Text, "abc");

  // A blob that does not open is a value that cannot be read.
  Settings().WriteBinary("Pwd1", "HZDP-not-a-blob");
  // Unlike a wrong integer, which falls back to its default, this ends the load with a message,
  // just as a text of the wrong type does.
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "The value 'Pwd1' cannot be opened", ModalResult::Ok);
  EXPECT_FALSE(next->Settings().TransferSettings(true));
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(SettingsTest, TheDefaultPasswordIsASettingOfTheInstallation) {
  compat::RegistryKey installation;
  // The default password is read from the machine's part of the registry, not from the user's
  // settings, so it holds for every user of the installation.
  ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kInstallationKey, &installation),
            compat::RegistryStatus::kOk);
  ASSERT_EQ(installation.WriteString("DefaultPassword", "xyz"), compat::RegistryStatus::kOk);
  // The window comes after the write, because its load fills in the default when the user has no
  // Pwd1 stored.
  auto window = Window();
  EXPECT_EQ(window->Form().Get<TEditState>("Ed_Pwd1").Text, "xyz");
  EXPECT_EQ(DefaultFirstPassword(), "xyz");
}

}  // namespace
}  // namespace testclient_test
