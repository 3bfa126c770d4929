#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/host/host_window.h"
#include "setup/shared/list_frame.h"

namespace {

// Entries that are their captions.
class TCaptionAdapter : public TaviListView0_Interface {
 public:
  explicit TCaptionAdapter(std::vector<std::string> captions) : m_captions(std::move(captions)) {}
  void FillList(TListViewState& list) override {
    for (const std::string& caption : m_captions) list.Add().Caption = caption;
  }
  void StoreItem(TListItem*, bool) override {}
  std::string RemoveQuestion(const TListItem& item) override { return item.Caption; }

 private:
  std::vector<std::string> m_captions;
};

class TSampleForm : public TFormPresenter {
 public:
  TSampleForm() : TFormPresenter("TSampleForm") {
    Form().Caption = "Output actions";
    Form().Layout = TLayout::Absolute;
    Form().ClientWidth = 341;
    Form().ClientHeight = 150;
    Frame.Resize(341, 150);
  }
  TListFrameModel Frame{*this, "EffectActionsLV", ""};
};

TEST(ListFrameWindow, ShowsTheCaptionsInOrderAndTheFiveGlyphButtonsInOneRow) {
  TSampleForm form;
  form.Create();
  form.Frame.AttachInterface(
      std::make_unique<TCaptionAdapter>(std::vector<std::string>{"Open gate", "Light on", "Call guard"}));
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  auto* list = window.findChild<QTreeWidget*>("EffectActionsLV.ListView");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Open gate");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "Light on");
  EXPECT_EQ(list->topLevelItem(2)->text(0), "Call guard");
  EXPECT_TRUE(list->isHeaderHidden());

  const char* names[] = {"ButtonAdd", "ButtonEdit", "ButtonRemove", "BitBtnUp", "BitBtnDown"};
  const char* hints[] = {"Add", "Edit", "Remove", "Move up", "Move down"};
  int lastRight = -1;
  for (int i = 0; i < 5; ++i) {
    auto* button = window.findChild<QAbstractButton*>(QString("EffectActionsLV.") + names[i]);
    ASSERT_NE(button, nullptr) << names[i];
    EXPECT_TRUE(button->isVisible()) << names[i];
    EXPECT_TRUE(button->text().isEmpty()) << names[i];
    EXPECT_FALSE(button->icon().isNull()) << names[i];
    EXPECT_EQ(button->toolTip(), hints[i]) << names[i];
    const QPoint at = button->mapTo(&window, QPoint(0, 0));
    const QPoint listBottom = list->mapTo(&window, QPoint(0, list->height()));
    EXPECT_GE(at.y(), listBottom.y()) << names[i];
    EXPECT_GT(at.x(), lastRight) << names[i];
    lastRight = at.x() + button->width() - 1;
    EXPECT_EQ(at.y(), window.findChild<QAbstractButton*>("EffectActionsLV.ButtonAdd")->mapTo(&window, QPoint(0, 0)).y());
  }
  // The logical-resource line stays hidden without a resource.
  EXPECT_FALSE(window.findChild<QWidget*>("EffectActionsLV.lrEditField")->isVisible());

  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  EXPECT_TRUE(window.grab().save(QString(HALCYRA_SCREENSHOT_DIR) + "/taviset_list_frame.png"));
  form.Frame.ClearItems();
}

}  // namespace
