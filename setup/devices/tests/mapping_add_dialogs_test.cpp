// The forms for runs of new video input and output mappings: the name of the
// chosen global resource, the launchers and the browse of resources that a
// mapping may still take.
#include "setup/devices/mapping_add_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "setup/shared/mapped_ids.h"
#include "setup/toolkit/current_setup.h"

namespace {

using device_test::TDeviceSetup;

// Checks the two forms that add a run of mappings, over a setup with video devices and a table in
// which global ID 2 is already mapped. SetUp gives a form its starting IDs and the table, and the
// form keeps the resource name in step with the global ID. The launcher copies the chosen values
// out after OK, and the browse list is filtered through the same table. The setup has to be
// current before a form looks up a name.
class MappingAddDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    s.MappableVideo();
    CurrentSetupReference() = &s.setup;
    table.Map(1, 2);  // a mapping of the list holds Cam2
  }
  void TearDown() override {
    CurrentSetupReference() = nullptr;
    EXPECT_EQ(dialogs.Problems(), "");
  }
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  CQX_MappedIDs table{1, 2000000000, 1, false};
};

TEST_F(MappingAddDialogs, NameFollowsEveryChangeOfTheGlobalId) {
  TAddVILDlg form;
  form.Create();
  form.SetUp(3, 5, &table);
  // The count is set to 8 before showing and must read 1 afterwards, so BeginShow starts it anew.
  form.Form().Get<TSpinEditState>("NI_SE_Count").SetValue(8);
  form.BeginShow(true);
  const TFormState& f = form.Form();
  EXPECT_EQ(f.Get<TEditState>("E_NameVI").Text, "Cam5");
  EXPECT_EQ(form.Count(), 1);
  EXPECT_EQ(f.ActiveControl, "NI_SE_LocalID");
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {{"1", "Cam1"}, {"3", ""}, {"", ""}, {"2x", ""}, {"2", "Cam2"}};
  for (const auto& c : cases) {
    // The field is emptied first so that the typed text is the whole entry and does not follow the
    // last one.
    form.Form().Get<TSpinEditState>("NI_SE_GlobalID").UserText("");
    form.Type("NI_SE_GlobalID", c.typed);
    EXPECT_EQ(f.Get<TEditState>("E_NameVI").Text, c.name) << c.typed;
  }
  // The last case left the ID at 2; one step up gives 3, which belongs to no camera, so the name
  // "Cam2" goes.
  form.SpinButton("NI_SE_GlobalID", true);
  EXPECT_EQ(f.Get<TEditState>("E_NameVI").Text, "");
}

TEST_F(MappingAddDialogs, LaunchersHandBackTheChosenRunOnOkOnly) {
  TAddVOLDlg form;
  form.Create();
  int32_t local = 0, global = 0, count = 0;
  dialogs.ExpectModal("TAddVOLDlg", [](TFormPresenter& d) {
    EXPECT_EQ(d.Form().Get<TEditState>("E_NameVO").Text, "Mon4");
    d.Form().Get<TSpinEditState>("NO_SE_Count").UserText("");
    d.Type("NO_SE_Count", "6");
    d.Click("NO_BT_Ok");
  });
  EXPECT_TRUE(ShowAddVOLDlg(form, 9, 4, &table, local, global, count));
  EXPECT_EQ(local, 9);
  EXPECT_EQ(global, 4);
  EXPECT_EQ(count, 6);
  dialogs.ExpectModal("TAddVOLDlg", [](TFormPresenter& d) { d.Click("NO_BT_Cancel"); });
  // The value -1 is one the form does not hand out here, so finding it unchanged after Cancel
  // shows that the outputs were not written.
  local = global = count = -1;
  EXPECT_FALSE(ShowAddVOLDlg(form, 1, 1, &table, local, global, count));
  EXPECT_EQ(count, -1);
}

TEST_F(MappingAddDialogs, BrowseOffersTheCurrentIdAndIdsNoMappingHolds) {
  for (int32_t current : {0, 2}) {
    SCOPED_TRACE(current);
    // Cam2 is held by the table. It is admitted only when it is the current ID itself; with 0 as
    // current ID it drops out.
    TVideoLink_Filter_VIs filter(current, &table);
    std::vector<std::string> admitted;
    for (const char* name : {"Cam1", "Cam2", "Cam5"})
      if (filter.Accept(*s.setup.VideoInputs().FindByName(name))) admitted.push_back(name);
    const std::vector<std::string> expected =
        current == 2 ? std::vector<std::string>{"Cam1", "Cam2", "Cam5"} : std::vector<std::string>{"Cam1", "Cam5"};
    EXPECT_EQ(admitted, expected);
  }
  TAddVILDlg form;
  form.Create();
  form.SetUp(1, 1, &table);
  form.BeginShow(true);
  // The form stands at global ID 1, so Cam2 is missing from the list while Cam1 and Cam5 are
  // offered. Taking Cam5 must set the ID, the name and the focus of the form.
  dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& browser) {
    auto& rows = browser.Form().Get<TListViewState>("ListView");
    std::vector<std::string> shown;
    for (int i = 0; i < rows.Count(); ++i) shown.push_back(rows.Item(i).SubItems.at(0));
    EXPECT_EQ(shown, (std::vector<std::string>{"Cam1", "Cam5"}));
    for (int i = 0; i < rows.Count(); ++i)
      if (rows.Item(i).SubItems.at(0) == "Cam5") browser.SelectItem("ListView", i);
    browser.Click("BT_Ok");
  });
  form.Click("Button_VI");
  EXPECT_EQ(form.GlobalID(), 5);
  EXPECT_EQ(form.Form().Get<TEditState>("E_NameVI").Text, "Cam5");
  EXPECT_EQ(form.Form().ActiveControl, "NI_SE_GlobalID");
}

}  // namespace
