// The layout check: the sample form drawn whole passes; a squeezed form fails
// with its form and control named, whether the fault comes from the form's
// own bounds or from a widget pushed out of place after the showing.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "sample_form.h"

namespace {

// Squeezed by its own bounds: two overlapping buttons, a button below the
// height of its clipping panel, a column too narrow for its caption.
class TSqueezedForm : public TFormPresenter {
 public:
  TSqueezedForm() : TFormPresenter("TSqueezedForm") {
    TFormState& f = Form();
    f.Caption = "Squeezed";
    f.Layout = TLayout::Absolute;
    f.ClientWidth = 200;
    f.ClientHeight = 130;
    auto& first = f.Add<TButtonState>("BtnFirst");
    first.Caption = "&First";
    first.Bounds = {8, 8, 75, 25};
    auto& second = f.Add<TButtonState>("BtnSecond");
    second.Caption = "&Second";
    second.Bounds = {40, 8, 75, 25};
    auto& panel = f.Add<TPanelState>("PnlClip");
    panel.Layout = TLayout::Absolute;
    panel.Bounds = {8, 40, 180, 20};
    auto& clipped = f.Add<TButtonState>("BtnClipped", "PnlClip");
    clipped.Caption = "Clipped";
    clipped.Bounds = {0, 30, 75, 25};
    auto& list = f.Add<TListViewState>("LvCut");
    list.Columns = {{"Camera ID", 20}};
    list.Bounds = {8, 64, 180, 60};
  }
};

std::string Lines(const std::vector<TLayoutFailure>& failures) {
  std::string lines;
  for (const TLayoutFailure& failure : failures) lines += failure.Text() + "\n";
  return lines;
}

TEST(FormLayoutCheck, TheSampleFormDrawnWholePasses) {
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  ASSERT_TRUE(window.isVisible());
  EXPECT_EQ(Lines(CheckFormLayout(window, form.Name())), "");
  window.done(0);
}

TEST(FormLayoutCheck, ASqueezedFormOfARegistryFailsWithItsFormAndControlsNamed) {
  TFormRegistry forms;
  forms.Register("TSqueezedForm", [] { return std::make_unique<TSqueezedForm>(); });
  const std::string verdict = FormLayoutVerdict("planted", forms);
  for (const char* fault : {"TSqueezedForm: BtnFirst: overlaps BtnSecond", "TSqueezedForm: BtnClipped: lies outside its parent",
                            "TSqueezedForm: LvCut: its column \"Camera ID\" is "})
    EXPECT_NE(verdict.find(fault), std::string::npos) << fault << " in\n" << verdict;
}

// A fault planted in the shown sample form, and what the check says of it.
struct TPlanted {
  const char* Name;
  std::function<void(THostWindow&)> Plant;
  QSize Design;  // the design size the check compares with
  const char* Failure;
};

void PrintTo(const TPlanted& planted, std::ostream* out) { *out << planted.Name; }

class PlantedFault : public ::testing::TestWithParam<TPlanted> {};

TEST_P(PlantedFault, IsNamedWithItsFormAndControl) {
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  ASSERT_TRUE(window.isVisible());
  ASSERT_EQ(Lines(CheckFormLayout(window, form.Name())), "");
  GetParam().Plant(window);
  const std::string lines = Lines(CheckFormLayout(window, form.Name(), GetParam().Design));
  EXPECT_NE(lines.find(GetParam().Failure), std::string::npos) << lines;
  window.done(0);
}

template <class W>
W* Named(THostWindow& window, const char* name) {
  return window.findChild<W*>(name);
}

INSTANTIATE_TEST_SUITE_P(
    FormLayoutCheck, PlantedFault,
    ::testing::Values(
        TPlanted{"SqueezedCheckBox",
                 [](THostWindow& w) {
                   Named<QCheckBox>(w, "CB_Active")->setFixedSize(30, 8);
                 },
                 {}, "TSampleForm: CB_Active: is 30x8, less than its minimum size hint"},
        TPlanted{"CutCaption",
                 [](THostWindow& w) {
                   Named<QCheckBox>(w, "CB_Active")->setFixedWidth(20);
                 },
                 {}, "TSampleForm: CB_Active: its caption \"Active\" needs"},
        TPlanted{"OverlappingButtons",
                 [](THostWindow& w) {
                   QWidget* cancel = Named<QPushButton>(w, "BT_Cancel");
                   QWidget* ok = Named<QPushButton>(w, "BT_Ok");
                   cancel->parentWidget()->layout()->removeWidget(cancel);
                   cancel->move(ok->pos() + QPoint(10, 0));
                 },
                 {}, "TSampleForm: BT_Ok: overlaps BT_Cancel"},
        TPlanted{"ControlOutsideItsParent",
                 [](THostWindow& w) {
                   QWidget* label = Named<QLabel>(w, "Label1");
                   label->parentWidget()->layout()->removeWidget(label);
                   label->move(label->parentWidget()->width() - 5, label->y());
                 },
                 {}, "TSampleForm: Label1: lies outside its parent"},
        TPlanted{"CutColumn",
                 [](THostWindow& w) { Named<QTreeWidget>(w, "LV_Items")->setColumnWidth(1, 12); },
                 {}, "TSampleForm: LV_Items: its column \"Status\" is "},
        TPlanted{"FormOffItsDesignSize", [](THostWindow&) {}, QSize(300, 200), "TSampleForm: (form): has a client area of "}),
    [](const ::testing::TestParamInfo<TPlanted>& info) { return std::string(info.param.Name); });

}  // namespace
