// libMrvActionsDlgs.so through its exports only, as a program links it: the
// action selection form is found among the application's windows and driven
// with QTest; the match actions come from and go to the action library.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/apidlgs/qt_tests/dialog_checks.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/mirrane/match_action_bytes.h"
#include "dialogs/mirrane/message_buffer.h"
#include "dialogs/mirrane/mrv_actions_dlgs.h"
#include "mrv_actions.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kAllTypes = 900;
constexpr int kAllTypesParameters = 15;
constexpr int kInt32 = 0;
constexpr int kWideString = 4;
constexpr int kBool = 5;

// The bytes of a template: the description when given, then per parameter
// its presence and the value of Int32 and WideString.
Bytes TemplateBytes(int32_t code, int parameters, const char16_t* description, const int32_t* number,
                    const char16_t* wide) {
  MrvPLC::CInternalDlgsMessageBuffer buffer;
  buffer.WriteInt32(2);
  buffer.WriteInt32(code);
  buffer.WriteFlag(description != nullptr);
  if (description) buffer.WriteWideString(description);
  for (int i = 0; i < parameters; ++i) {
    const bool present = (i == kInt32 && number) || (i == kWideString && wide);
    buffer.WriteFlag(present);
    if (present && i == kInt32) buffer.WriteInt32(*number);
    if (present && i == kWideString) buffer.WriteWideString(wide);
  }
  return buffer.Bytes();
}

Bytes Stored(void* match) {
  Bytes bytes;
  bytes.resize(static_cast<size_t>(MrvPLC::StoreMatchActionToBytes(static_cast<MRVACTIONHANDLE>(match), bytes)));
  return bytes;
}

// Runs the export while script acts on the form it shows.
int32_t WithForm(const std::function<void(QWidget&)>& script, const std::function<int32_t()>& call) {
  return WithModal<int32_t>("TMrvActionsDlg", script, call);
}

QTableWidget* Grid(QWidget& form) { return form.findChild<QTableWidget*>("VlParameters"); }
QPushButton* Button(QWidget& form, const char* name) { return form.findChild<QPushButton*>(name); }
// The text of a grid row's value (row 1 the comment, 2 onwards the parameters).
std::string Value(QWidget& form, int row) { return Grid(form)->item(row - 1, 1)->text().toStdString(); }

// Clicks the row's value cell and types the text into its editor.
void TypeInto(QWidget& form, int row, const QString& text) {
  QTableWidget* grid = Grid(form);
  const QRect cell = grid->visualItemRect(grid->item(row - 1, 1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_EQ(grid->currentRow(), row - 1);
  QTest::keyClick(grid, text[0].toLatin1());
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, text.mid(1));
}

void ChooseCategory(QWidget& form, const QString& text) {
  auto* box = form.findChild<QComboBox*>("CbCategory");
  ASSERT_NE(box, nullptr);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Home);
  for (int i = 0; i < box->count() && box->currentText() != text; ++i) QTest::keyClick(box, Qt::Key_Down);
  ASSERT_EQ(box->currentText(), text);
}

void ChooseAction(QWidget& form, const QString& caption) {
  auto* list = form.findChild<QTreeWidget*>("LvActions");
  ASSERT_NE(list, nullptr);
  const QList<QTreeWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << caption.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
}

class MrvDialogs : public ::testing::Test {
 protected:
  void TearDown() override {
    for (void* handle : handles) MrvAct_CloseHandle(static_cast<MRVACTIONHANDLE>(handle));
  }
  void* Keep(void* handle) {
    if (handle) handles.push_back(handle);
    return handle;
  }
  void* DoorTemplate() {
    const int32_t seven = 7;
    const Bytes bytes = TemplateBytes(kAllTypes, kAllTypesParameters, u"door", &seven, nullptr);
    return Keep(MrvPLC::CreateMatchActionFromBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
  }
  std::vector<void*> handles;
};

TEST_F(MrvDialogs, WithoutMatchActionOkGivesATemplateOfTheFirstListedActionWithNothingPresent) {
  void* made = reinterpret_cast<void*>(1);
  std::string first;
  const int32_t result = WithForm(
      [&](QWidget& form) {
        auto* list = form.findChild<QTreeWidget*>("LvActions");
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->currentItem(), nullptr);
        first = list->currentItem()->text(0).toStdString();
        EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), first);
        EXPECT_EQ(Value(form, 1), "");
        QTest::mouseClick(Button(form, "BtnOK"), Qt::LeftButton);
      },
      [&] { return MrvActDlgs_ShowDialog(nullptr, &made, 0); });
  Keep(made);
  EXPECT_EQ(result, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(first, "All types");
  EXPECT_EQ(Stored(made), TemplateBytes(kAllTypes, kAllTypesParameters, nullptr, nullptr, nullptr));
}

TEST_F(MrvDialogs, ATemplateOpensOnItsActionAndOkGivesTheEditedTemplate) {
  void* made = nullptr;
  const int32_t result = WithForm(
      [&](QWidget& form) {
        auto* list = form.findChild<QTreeWidget*>("LvActions");
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(0).toStdString(), "All types");
        EXPECT_EQ(Value(form, 1), "door");
        EXPECT_EQ(Value(form, 2 + kInt32), "7");
        EXPECT_EQ(Value(form, 2 + kWideString), "");
        TypeInto(form, 2 + kWideString, "hello");
        QTest::mouseClick(Button(form, "BtnOK"), Qt::LeftButton);
      },
      [&] { return MrvActDlgs_ShowDialog(DoorTemplate(), &made, 0); });
  Keep(made);
  ASSERT_EQ(result, 1);
  const int32_t seven = 7;
  EXPECT_EQ(Stored(made), TemplateBytes(kAllTypes, kAllTypesParameters, u"door", &seven, u"hello"));
}

TEST_F(MrvDialogs, CancelGivesNoneAndANullTemplate) {
  void* made = reinterpret_cast<void*>(1);
  const int32_t result = WithForm([](QWidget& form) { QTest::mouseClick(Button(form, "BtnCancel"), Qt::LeftButton); },
                                  [&] { return MrvActDlgs_ShowDialog(DoorTemplate(), &made, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(made, nullptr);
}

TEST_F(MrvDialogs, ADialogKeepsTheCategoryOfItsFirstRunForTheSecond) {
  void* dialog = MrvActDlgs_CreateDialog(0);
  ASSERT_NE(dialog, nullptr);
  void* made = nullptr;
  EXPECT_EQ(WithForm(
                [](QWidget& form) {
                  ChooseCategory(form, "Recording actions");
                  QTest::mouseClick(Button(form, "BtnOK"), Qt::LeftButton);
                },
                [&] { return MrvActDlgs_ShowModal(dialog, nullptr, &made); }),
            1);
  Keep(made);
  std::string category;
  EXPECT_EQ(WithForm(
                [&](QWidget& form) {
                  category = form.findChild<QComboBox*>("CbCategory")->currentText().toStdString();
                  QTest::mouseClick(Button(form, "BtnCancel"), Qt::LeftButton);
                },
                [&] { return MrvActDlgs_ShowModal(dialog, nullptr, &made); }),
            0);
  EXPECT_EQ(category, "Recording actions");
  EXPECT_TRUE(MrvActDlgs_DestroyDialog(dialog));
  EXPECT_FALSE(MrvActDlgs_DestroyDialog(dialog)) << "no longer live";
}

TEST_F(MrvDialogs, ARefusedValueShowsTheErrorBoxAndKeepsTheCell) {
  void* made = nullptr;
  std::string message;
  std::string caption;
  WithForm(
      [&](QWidget& form) {
        ChooseAction(form, "All types");
        TypeInto(form, 2 + kBool, "maybe");
        // The box of the move to another cell that the refusal stops.
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, &message, &caption] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          if (!box) return;
          poll->stop();
          poll->deleteLater();
          message = box->text().toStdString();
          caption = box->windowTitle().toStdString();
          box->button(QMessageBox::Ok)->click();
        });
        poll->start();
        QTableWidget* grid = Grid(form);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1 + kInt32, 1)).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !message.empty(); }, 20000));
        EXPECT_EQ(Value(form, 2 + kBool), "maybe");
        EXPECT_EQ(grid->currentRow(), 1 + kBool) << "the grid stays on the cell";
        QTest::mouseClick(Button(form, "BtnCancel"), Qt::LeftButton);
      },
      [&] { return MrvActDlgs_ShowDialog(nullptr, &made, 0); });
  EXPECT_EQ(message,
            "Value 'maybe' is not valid for this field.\n\nFollowing values are allowed:\n  no\n  yes\n\n"
            "Use context menu to present this list");
  EXPECT_EQ(caption, QApplication::applicationDisplayName().toStdString());
}

TEST_F(MrvDialogs, AnotherThreadOrANullOutputFailsWithoutAForm) {
  EXPECT_EQ(MrvActDlgs_ShowDialog(nullptr, nullptr, 0), 0);
  void* made = reinterpret_cast<void*>(1);
  int32_t result = 1;
  void* dialog = reinterpret_cast<void*>(1);
  std::thread other([&] {
    result = MrvActDlgs_ShowDialog(nullptr, &made, 0);
    dialog = MrvActDlgs_CreateDialog(0);
  });
  other.join();
  EXPECT_EQ(result, 0);  // dialogs run on the GUI thread only
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(dialog, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MrvDialogs, TheFormOnAllTypesAsItLooks) {
  void* made = nullptr;
  WithForm(
      [&](QWidget& form) {
        EXPECT_EQ(form.windowTitle().toStdString(), "Select Mirrane action");
        // The design sizes times the window's scale (the font's average width over 6 pixels).
        const double scale = form.property("halcyraDesignScale").toDouble();
        ASSERT_GT(scale, 0.5);
        EXPECT_EQ(form.size(), QSize(static_cast<int>(std::lround(592 * scale)), static_cast<int>(std::lround(466 * scale))));
        EXPECT_LT(form.minimumWidth(), form.width()) << "the user may make it smaller";
        EXPECT_GE(form.minimumWidth(), static_cast<int>(std::lround(300 * scale)));
        EXPECT_EQ(form.findChild<QComboBox*>("CbCategory")->currentText().toStdString(), "All actions");
        QTableWidget* grid = Grid(form);
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "Parameter");
        EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdString(), "Value (leave empty for default)");
        EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "comment");
        EXPECT_EQ(grid->rowCount(), 1 + kAllTypesParameters);
        EXPECT_EQ(form.findChild<QGroupBox*>("GbActionDescription")->title().toStdString(),
                  "Action description [AllTypes]:");
        EXPECT_EQ(form.findChild<QGroupBox*>("GbParameterInfo")->title().toStdString(), "Parameter info [Comment]:");
        EXPECT_EQ(form.findChild<QGroupBox*>("GroupBox1")->title().toStdString(), "Category:");
        EXPECT_EQ(form.findChild<QGroupBox*>("GroupBox2")->title().toStdString(), "Action:");
        EXPECT_EQ(Button(form, "BtnOK")->text().toStdString(), "&OK");
        EXPECT_EQ(Button(form, "BtnCancel")->text().toStdString(), "&Cancel");
        EXPECT_FALSE(form.findChild<QWidget*>("TntPanel1")->isVisible());
        // The columns fit the grid once the panes have their sizes.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return grid->columnWidth(0) + grid->columnWidth(1) == grid->viewport()->width() - 1; }, 20000));
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        SaveWindowGrab(form, "mrvactionsdlgs_alltypes.png");
        QTest::mouseClick(Button(form, "BtnCancel"), Qt::LeftButton);
      },
      [&] { return MrvActDlgs_ShowDialog(nullptr, &made, 0); });
}

TEST_F(MrvDialogs, TheFormIsDrawnWhole) {
  void* made = nullptr;
  std::string verdict = "not shown";
  WithForm(
      [&](QWidget& form) {
        verdict = ShownFormVerdict("MrvActionsDlgs", form, "TMrvActionsDlg");
        QTest::mouseClick(Button(form, "BtnCancel"), Qt::LeftButton);
      },
      [&] { return MrvActDlgs_ShowDialog(nullptr, &made, 0); });
  EXPECT_EQ(verdict, "");
}

}  // namespace
