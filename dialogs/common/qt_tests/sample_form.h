// The sample form of the host's checks: an edit with its label, a tri-state
// check box, a list view with two columns, OK and Cancel.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/host/host_window.h"

class TSampleForm : public TFormPresenter {
 public:
  TSampleForm() : TFormPresenter("TSampleForm") {
    TFormState& f = Form();
    f.Caption = "Sample dialog";
    f.ClientWidth = 420;
    f.ClientHeight = 300;
    f.Add<TLabelState>("Label1").Caption = "&Name:";
    f.Get<TLabelState>("Label1").FocusControl = "E_Name";
    f.Add<TEditState>("E_Name").Text = "Cam 1";
    auto& box = f.Add<TCheckBoxState>("CB_Active");
    box.Caption = "Active";
    box.AllowGrayed = true;
    box.State = TCheckState::Grayed;
    auto& list = f.Add<TListViewState>("LV_Items");
    list.Columns = {{"Name", 150, TAlignment::Left}, {"Status", 100, TAlignment::Left}};
    list.CheckBoxes = true;
    for (const char* name : {"Camera 1", "Camera 2"}) {
      TListItem& item = list.Add();
      item.Caption = name;
      item.SubItems = {"configured"};
      item.StateIndex = 0;
      item.Checked = true;
    }
    auto& ok = f.Add<TButtonState>("BT_Ok");
    ok.Caption = "OK";
    ok.ModalResult = ModalResult::Ok;
    auto& cancel = f.Add<TButtonState>("BT_Cancel");
    cancel.Caption = "Cancel";
    cancel.ModalResult = ModalResult::Cancel;
    f.DefaultButton = "BT_Ok";
    f.CancelButton = "BT_Cancel";
    for (const char* control : {"E_Name", "CB_Active", "LV_Items", "BT_Ok", "BT_Cancel"})
      for (TEventKind kind : {TEventKind::Click, TEventKind::Change, TEventKind::SelectItem, TEventKind::ColumnClick,
                              TEventKind::DoubleClick, TEventKind::KeyUp})
        On(control, kind, [this](TFormEvent& e) {
          Events.push_back(e.Control + " " + EventKindName(e.Kind) + (e.Index >= 0 ? " " + std::to_string(e.Index) : ""));
        });
  }

  std::vector<std::string> Events;
};

// Shows the window and waits until it is the active window, so the keys that
// QTest sends reach the focus widget as a user's keys would.
inline void ShowActive(THostWindow& window) {
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Ends a modal loop that a check left running, so a failing check cannot hang the run.
class TModalDeadline {
 public:
  explicit TModalDeadline(THostWindow& window) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &window, [&window] { window.done(-1); });
    m_timer.start(20000);
  }

 private:
  QTimer m_timer;
};
