// A current setup with the match library's templates, the alarm, monitor
// group, camera cycle and event settings dialogs over it, an action editor whose OK builds a template
// captioned as the test types it, and scripted browsers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/logic/alarm_config_dialog.h"
#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/event_config_dialog.h"
#include "setup/logic/monitor_group_dialog.h"
#include "setup/logic/tests/match_lists_fixture.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/alarm.h"

namespace alarm_test {

// Tests queue their expected dialogs and messages in the scripted services, then click. The forms
// are declared after the services and the editor, so they are destroyed before them.
class TAlarmDialogsTest : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  TAlarmDialogsTest() {
    editor.SetSetup(&Model());
    editor.Create();
    // Asks for the model at each call. The factories below capture this local by value, because
    // the constructor's own copy is gone once it returns.
    TSetupSource setup = [this] { return &Model(); };
    forms.Register(kAlarmConfigurationDialogName,
                   [setup] { return std::make_unique<TAlarmConfigurationDlg>(setup, false); });
    forms.Register(kMonitorGroupDialogName, [setup] { return std::make_unique<TMonitorGroupDlg>(setup, false); });
    forms.Register(kCycleConfigDialogName, [setup] { return std::make_unique<TCycleConfigDlg>(setup); });
    forms.Register(kEventConfigurationDialogName,
                   [setup] { return std::make_unique<TEventConfigurationDlg>(setup, false); });
    // Comes after the registrations, so that the accessors below find finished dialogs; they
    // dereference the lookup result directly.
    forms.CreateAll({});
    device = AddInterface(900, 9, "Matrix");
  }
  // Turns whatever problem the scripted services noted during the test into a failure.
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  TAlarmConfigurationDlg& Alarm() { return *forms.FindAs<TAlarmConfigurationDlg>(kAlarmConfigurationDialogName); }
  TMonitorGroupDlg& Group() { return *forms.FindAs<TMonitorGroupDlg>(kMonitorGroupDialogName); }
  TEventConfigurationDlg& Event() {
    return *forms.FindAs<TEventConfigurationDlg>(kEventConfigurationDialogName);
  }

  CMonitorGroup* AddGroup(int32_t id, const std::string& name, const std::vector<TVideoOutput*>& monitors = {}) {
    CMonitorGroup* group = Model().Factory().NewMonitorGroup(&Model().ServerInterface(), id, name, "", true);
    EXPECT_TRUE(Model().MonitorGroups().Add(group));
    // Gives each output both an entry in the group and its mark, so that the two sides agree as
    // the dialogs start.
    for (TVideoOutput* output : monitors) {
      group->Monitors().Add(new CMonitorEntry(output, true));
      output->SetMonitorGroupMark(1);
    }
    return group;
  }
  CAlarm* AddAlarm(int32_t id, const std::string& name, bool enabled = true, const std::string& description = "") {
    CAlarm* alarm = Model().Factory().NewAlarm(&Model().ServerInterface(), id, name, description, enabled);
    EXPECT_TRUE(Model().Alarms().Add(alarm));
    return alarm;
  }
  // Shows the dialog modally in its mode and runs the script; answers the modal result.
  template <class Dialog, class Object>
  int Show(Dialog& dialog, Object* current, std::function<void(TFormPresenter&)> script,
           TListViewState* source = nullptr) {
    // The mode follows from the arguments: neither object nor source list means adding, a source
    // with three selected rows means editing several, and a source with one selected row is an
    // ordinary edit.
    dialog.AddMode = current == nullptr && source == nullptr;
    dialog.MultiEdit = source != nullptr && source->SelCount() > 1;
    dialog.Current = current;
    dialog.SourceList = source;
    // Queued before ShowModal, which runs the script and returns only when the dialog has closed.
    // The script may queue further dialogs for its own clicks.
    dialogs.ExpectModal(dialog.Name(), std::move(script));
    return DialogServices().ShowModal(dialog);
  }
  // The next browser: the offered captions, then the rows picked and OK
  // (Cancel when none is picked).
  void ExpectPicks(const std::string& title, const std::vector<std::string>& offered, const std::vector<int>& picks) {
    // Captures copies, because the script runs at a later click, when the caller's temporary
    // vectors no longer exist.
    dialogs.ExpectModal("TDlgBrowseList", [=](TFormPresenter& browser) {
      EXPECT_EQ(browser.Form().Caption, title);
      const auto& rows = browser.Form().Get<TListViewState>("ListView");
      std::vector<std::string> captions;
      for (int i = 0; i < rows.Count(); ++i) captions.push_back(rows.Item(i).Caption);
      EXPECT_EQ(captions, offered);
      // Selections add up: picks of 0 and 1 leave both rows selected for OK.
      for (int row : picks) browser.SelectItem("ListView", row);
      browser.Click(picks.empty() ? "BT_Cancel" : "BT_Ok");
    });
  }
  void ExpectEditor(const std::string& caption) {
    dialogs.ExpectModal(TActAuxPresenter::kFormName, [caption](TFormPresenter& form) {
      // Emptied first, so that the template is captioned with exactly the typed text and not with
      // a proposal in front of it.
      form.Form().Get<TEditState>("CommentField").Text.clear();
      form.Type("CommentField", caption);
      form.Click("OkButton");
    });
  }
  // All messages expected this way share the title text 10950, so a test names just the message
  // text and the answer.
  void ExpectMessage(uint32_t text, int answer) {
    dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(text), answer);
  }
  static std::string Text(TFormPresenter& form, const char* edit) { return form.Form().Get<TEditState>(edit).Text; }
  static bool Usable(TFormPresenter& form, const char* control) { return form.Form().Control(control).Enabled; }
  static std::vector<std::string> Captions(const TListViewState& list) {
    std::vector<std::string> captions;
    for (int i = 0; i < list.Count(); ++i) captions.push_back(list.Item(i).Caption);
    return captions;
  }

  TScriptedDialogServices dialogs;
  match_lists_test::TScriptedEditor editor;
  TFormRegistry forms;
  // Set at the end of the constructor; the tests attach their inputs and outputs to it.
  CKC0_SO_Interface* device = nullptr;
};

}  // namespace alarm_test
