// The copies between the form state and the widgets of a host window.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <climits>

#include "dialogs/common/host/host_list.h"
#include "dialogs/common/host/host_outlook.h"
#include "dialogs/common/host/host_cell_grid.h"
#include "dialogs/common/host/host_fonts.h"
#include "dialogs/common/host/host_paint_box.h"
#include "dialogs/common/host/host_pages.h"
#include "dialogs/common/host/host_shape.h"
#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_tool_bar.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/regional_settings.h"
#include "dialogs/common/utf_text.h"

namespace {

Qt::Alignment AlignmentOf(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TAlignment::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

QDate QtDate(const TDateValue& d) { return QDate(d.Year, d.Month, d.Day); }
QTime QtTime(const TTimeValue& t) { return QTime(t.Hour, t.Minute, t.Second, t.Millisecond); }

// An exclusive radio button cannot be unchecked on its own.
void SetRadioChecked(QRadioButton* radio, bool checked) {
  if (radio->isChecked() == checked) return;
  radio->setAutoExclusive(false);
  radio->setChecked(checked);
  radio->setAutoExclusive(true);
}

// Sets the button's picture when it is not the one copied last (kept in last).
void PushIcon(QAbstractButton* button, TStandardIcon icon, std::vector<std::string>& last) {
  const std::string code = std::to_string(static_cast<int>(icon));
  if (!last.empty() && last[0] == code) return;
  button->setIcon(IconOf(icon, button));
  last = {code};
}


}  // namespace

void THostWindow::Push() {
  if (m_dead || m_pushing) return;
  m_pushing = true;
  try {
    const TFormState& form = Form();
    Update(this, ToQt(form.Caption), &QWidget::windowTitle, &QWidget::setWindowTitle);
    for (auto& binding : m_bindings) PushControl(*binding);
    PushEntries();
    PushClientSize();
    PushFocus();
    PushPopupRequest();
    PushDrag();
  } catch (...) {
    m_pushing = false;
    throw;
  }
  m_pushing = false;
}

void THostWindow::PushPopupRequest() {
  TFormState& form = Form();
  if (!form.PopupRequest) return;
  const TPopupRequest request = *form.PopupRequest;
  form.PopupRequest.reset();
  QTimer::singleShot(0, this, [this, request] {
    QWidget* widget = ControlWidget(request.Control);
    if (m_dead || !widget) return;
    ShowPopup(request.Menu, widget->mapToGlobal(QPoint(Scaled(request.X), Scaled(request.Y))));
  });
}

void THostWindow::PushDrag() {
  const bool dragging = !Form().DragSource.empty();
  if (dragging == m_dragging) return;
  m_dragging = dragging;
  if (dragging) {
    m_dragHeld = QApplication::mouseButtons() != Qt::NoButton;
    setMouseTracking(true);
    grabMouse(Qt::DragMoveCursor);
  } else {
    releaseMouse();
    setMouseTracking(false);
    unsetCursor();
  }
}

void THostWindow::DragMoved(const QPoint& global) {
  // Later controls lie over earlier ones.
  for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
    TBinding& b = **it;
    if (!b.Widget || !b.Widget->isVisible() || !m_presenter.HasHandler(b.Control->Name, TEventKind::DragOver)) continue;
    const QPoint at = b.Widget->mapFromGlobal(global);
    if (!b.Widget->rect().contains(at)) continue;
    const std::string name = b.Control->Name;
    bool accepted = false;
    Input([&] { accepted = m_presenter.DragOver(name, Unscaled(at.x()), Unscaled(at.y())); });
    if (m_dragging) grabMouse(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    return;
  }
  if (m_dragging) grabMouse(Qt::ForbiddenCursor);
}

void THostWindow::FinishDrag() {
  Input([&] { m_presenter.EndDragging(); });
}

void THostWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging) return QDialog::mouseMoveEvent(event);
  DragMoved(event->globalPosition().toPoint());
}

void THostWindow::mousePressEvent(QMouseEvent* event) {
  if (!m_dragging) return QDialog::mousePressEvent(event);
  DragMoved(event->globalPosition().toPoint());
  if (!m_dragHeld) FinishDrag();
}

void THostWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_dragging) return QDialog::mouseReleaseEvent(event);
  if (m_dragHeld) {
    DragMoved(event->globalPosition().toPoint());
    FinishDrag();
  }
}

void THostWindow::Pull() {
  if (m_dead) return;
  for (auto& binding : m_bindings) PullControl(*binding);
}

void THostWindow::PushFocus() {
  const std::string& active = Form().ActiveControl;
  if (active == m_pushedFocus) return;
  if (active.empty()) {
    // The presenter took the focus away: no control keeps it.
    m_pushedFocus.clear();
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && focus->window() == this) focus->clearFocus();
    return;
  }
  QWidget* widget = ControlWidget(active);
  // A page control's focus is on its tabs (also while a page's control has it).
  if (const TBinding* b = Find(active); b && b->Control->Kind == TControlKind::PageControl)
    widget = TabsFocusWidget(widget);
  if (!widget || !widget->isVisible() || !widget->isEnabled()) return;
  m_pushedFocus = active;
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == widget || widget->isAncestorOf(focus))) return;
  widget->setFocus(Qt::OtherFocusReason);
}

void THostWindow::PushClientSize() {
  const TFormState& form = Form();
  if (form.ClientWidth == m_pushedClientWidth && form.ClientHeight == m_pushedClientHeight) return;
  m_pushedClientWidth = form.ClientWidth;
  m_pushedClientHeight = form.ClientHeight;
  // The layouts take the controls' new sizes first (they would on the next
  // pass of the event loop), so the window's minimum is that of the new state.
  KeepClientMinimum();
  RefreshLayouts();
  const QSize needed = minimumSizeHint();
  const QSize size(std::max(Scaled(form.ClientWidth), needed.width()),
                   std::max(Scaled(form.ClientHeight) + MenuHeight(), needed.height()));
  resize(std::max(width(), size.width()), size.height());
}

void THostWindow::PushBounds(TBinding& b) {
  QWidget* w = b.Widget;
  const TControlState& c = *b.Control;
  const int height = ScaledSize(c).height();
  if (IsContainerKind(c.Kind) && LayoutOf(c.Name) == TLayout::Absolute && c.Bounds.Height > 0 &&
      (w->minimumHeight() != height || w->maximumHeight() != height))
    w->setFixedHeight(height);
  // The menu bar is the window layout's, above the controls.
  if (c.Kind == TControlKind::TabSheet || c.Kind == TControlKind::MainMenu) return;
  if (LayoutOf(c.Parent) != TLayout::Absolute) {
    // A control of fixed height in a container's rows keeps its height, or
    // takes what its contents need when that is more.
    // (A control whose height follows its width, such as pages with rows of
    // tabs, keeps its height: its least height is that of its narrowest form.)
    if (c.FixedHeight && c.Bounds.Height > 0 && !w->hasHeightForWidth() &&
        !(IsContainerKind(c.Kind) && LayoutOf(c.Name) == TLayout::Absolute)) {
      const int fixed = std::max(height, w->minimumSizeHint().height());
      if (w->minimumHeight() != fixed || w->maximumHeight() != fixed) w->setFixedHeight(fixed);
    }
    return;
  }
  const QRect geometry = AbsoluteGeometry(c, w);
  if (w->geometry() != geometry) w->setGeometry(geometry);
}

void THostWindow::PushCommon(TBinding& b) {
  QWidget* w = b.Widget;
  if (!w) return;
  const TControlState& c = *b.Control;
  if (c.Kind != TControlKind::TabSheet && w->isHidden() == c.Visible) w->setHidden(!c.Visible);
  bool enabled = c.Enabled;
  if (c.Kind == TControlKind::Button || c.Kind == TControlKind::SpeedButton) {
    const auto& action = c.Kind == TControlKind::Button ? static_cast<const TButtonState&>(c).Action
                                                        : static_cast<const TSpeedButtonState&>(c).Action;
    if (const auto* a = Form().Find<TActionState>(action)) enabled = enabled && a->Enabled;
  }
  if (w->testAttribute(Qt::WA_ForceDisabled) == enabled) w->setEnabled(enabled);
  Update(w, ToQt(c.Hint), &QWidget::toolTip, &QWidget::setToolTip);
  if (b.Bold != c.Bold || b.FontHeight != c.FontHeight) {
    QFont font = c.FontHeight > 0 || b.FontHeight == 0 ? w->font() : HostFont();
    font.setBold(c.Bold);
    if (c.FontHeight > 0) font.setPixelSize(c.FontHeight);
    w->setFont(font);
    b.Bold = c.Bold;
    b.FontHeight = c.FontHeight;
  }
  if (b.TextColour != c.TextColour || b.Colour != c.Colour) {
    QPalette palette = QApplication::palette(w);
    const QColor text = ColourOf(c.TextColour, w);
    const QColor back = ColourOf(c.Colour, w);
    if (text.isValid())
      for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, text);
    if (back.isValid())
      for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) palette.setColor(role, back);
    w->setPalette(palette);
    const bool filled = back.isValid() && (c.Kind == TControlKind::Label || c.Kind == TControlKind::Panel);
    w->setAutoFillBackground(filled);
    b.TextColour = c.TextColour;
    b.Colour = c.Colour;
  }
}

void THostWindow::PushControl(TBinding& b) {
  PushCommon(b);
  PushKind(b);
  // After the captions: a control of absolute layout is never smaller than they need.
  if (b.Widget) PushBounds(b);
}

void THostWindow::PushKind(TBinding& b) {
  TControlState& c = *b.Control;
  QWidget* w = b.Widget;
  switch (c.Kind) {
    case TControlKind::Label: {
      auto& s = static_cast<TLabelState&>(c);
      auto* label = static_cast<QLabel*>(w);
      Update(label, label->buddy() ? ToQt(s.Caption) : WithoutMnemonic(s.Caption), &QLabel::text, &QLabel::setText);
      Update(label, AlignmentOf(s.Alignment), &QLabel::alignment, &QLabel::setAlignment);
      Update(label, s.WordWrap, &QLabel::wordWrap, &QLabel::setWordWrap);
      break;
    }
    case TControlKind::Edit: {
      auto& s = static_cast<TEditState&>(c);
      auto* edit = static_cast<QLineEdit*>(w);
      Update(edit, s.ReadOnly, &QLineEdit::isReadOnly, &QLineEdit::setReadOnly);
      Update(edit, s.MaxLength > 0 ? s.MaxLength : 32767, &QLineEdit::maxLength, &QLineEdit::setMaxLength);
      Update(edit, s.PasswordChar ? QLineEdit::Password : QLineEdit::Normal, &QLineEdit::echoMode, &QLineEdit::setEchoMode);
      // The hidden text shows the form's own character for each typed one.
      const QString mask = s.PasswordChar ? QStringLiteral("lineedit-password-character: %1").arg(
                                                static_cast<int>(static_cast<unsigned char>(s.PasswordChar)))
                                          : QString();
      Update(edit, mask, &QWidget::styleSheet, &QWidget::setStyleSheet);
      Update(edit, ToQt(s.Text), &QLineEdit::text, &QLineEdit::setText);
      const int start = Utf16Position(s.Text, s.SelStart);
      const int end = s.SelLength > 0 ? Utf16Position(s.Text, s.SelStart + s.SelLength) : start;
      if (end > start) {
        if (edit->selectionStart() != start || edit->selectionLength() != end - start) edit->setSelection(start, end - start);
      } else if (edit->hasSelectedText() || edit->cursorPosition() != start) {
        edit->setCursorPosition(start);
      }
      break;
    }
    case TControlKind::CheckBox: {
      auto& s = static_cast<TCheckBoxState&>(c);
      auto* box = static_cast<QCheckBox*>(w);
      Update(box, ToQt(s.Caption), &QCheckBox::text, &QCheckBox::setText);
      Update(box, s.AllowGrayed || s.State == TCheckState::Grayed, &QCheckBox::isTristate, &QCheckBox::setTristate);
      const Qt::CheckState state = s.State == TCheckState::Checked ? Qt::Checked
                                   : s.State == TCheckState::Grayed ? Qt::PartiallyChecked
                                                                    : Qt::Unchecked;
      Update(box, state, &QCheckBox::checkState, &QCheckBox::setCheckState);
      break;
    }
    case TControlKind::RadioButton: {
      auto& s = static_cast<TRadioButtonState&>(c);
      auto* radio = static_cast<QRadioButton*>(w);
      Update(radio, ToQt(s.Caption), &QRadioButton::text, &QRadioButton::setText);
      SetRadioChecked(radio, s.Checked);
      break;
    }
    case TControlKind::RadioGroup: PushRadioGroup(b); break;
    case TControlKind::ComboBox: {
      auto& s = static_cast<TComboBoxState&>(c);
      auto* combo = static_cast<QComboBox*>(w);
      Update(combo, s.Style == TComboStyle::DropDown, &QComboBox::isEditable, &QComboBox::setEditable);
      Update(combo, std::max(s.DropDownCount, 1), &QComboBox::maxVisibleItems, &QComboBox::setMaxVisibleItems);
      std::vector<std::string> texts;
      for (const auto& item : s.Items) texts.push_back(item.Text);
      if (texts != b.Items) {
        combo->clear();
        for (const auto& text : texts) combo->addItem(ToQt(text));
        b.Items = std::move(texts);
      }
      const int index = s.ItemIndex < combo->count() ? s.ItemIndex : -1;
      Update(combo, index, &QComboBox::currentIndex, &QComboBox::setCurrentIndex);
      if (QLineEdit* line = combo->lineEdit()) {
        Update(line, s.MaxLength > 0 ? s.MaxLength : 32767, &QLineEdit::maxLength, &QLineEdit::setMaxLength);
        Update(line, ToQt(s.Text), &QLineEdit::text, &QLineEdit::setText);
        line->setModified(false);
        Update(line, Utf16Position(s.Text, s.SelStart), &QLineEdit::cursorPosition, &QLineEdit::setCursorPosition);
      }
      break;
    }
    case TControlKind::SpinEdit: {
      auto& s = static_cast<TSpinEditState&>(c);
      auto* spin = static_cast<QSpinBox*>(w);
      const int low = s.MaxValue > s.MinValue ? s.MinValue : INT_MIN;
      const int high = s.MaxValue > s.MinValue ? s.MaxValue : INT_MAX;
      if (spin->minimum() != low || spin->maximum() != high) spin->setRange(low, high);
      Update(spin, s.Increment, &QSpinBox::singleStep, &QSpinBox::setSingleStep);
      // A text that is no number (a dialog's "***" for differing values) shows
      // in place of the lowest value.
      const bool word = !s.Text.empty() && std::none_of(s.Text.begin(), s.Text.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+';
      });
      const QString special = word ? ToQt(s.Text) : QString();
      if (spin->specialValueText() != special) spin->setSpecialValueText(special);
      Update(spin, word ? spin->minimum() : s.Value, &QSpinBox::value, &QSpinBox::setValue);
      Update(spin, s.ReadOnly, &QSpinBox::isReadOnly, &QSpinBox::setReadOnly);
      if (auto* line = spin->findChild<QLineEdit*>(); line && line->isReadOnly() != (s.ReadOnly || s.TextReadOnly))
        line->setReadOnly(s.ReadOnly || s.TextReadOnly);
      break;
    }
    case TControlKind::Memo: {
      auto& s = static_cast<TMemoState&>(c);
      auto* memo = static_cast<QPlainTextEdit*>(w);
      Update(memo, s.ReadOnly, &QPlainTextEdit::isReadOnly, &QPlainTextEdit::setReadOnly);
      Update(memo, s.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap, &QPlainTextEdit::lineWrapMode,
             &QPlainTextEdit::setLineWrapMode);
      const Qt::ScrollBarPolicy bars = s.ScrollBars == TScrollBars::Both ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
      Update(memo, bars, &QPlainTextEdit::horizontalScrollBarPolicy, &QPlainTextEdit::setHorizontalScrollBarPolicy);
      Update(memo, bars, &QPlainTextEdit::verticalScrollBarPolicy, &QPlainTextEdit::setVerticalScrollBarPolicy);
      if (memo->property("fixedPitch").toBool() != s.FixedPitch) {
        QFont font = s.FixedPitch ? FixedPitchFont() : HostFont();
        if (c.FontHeight > 0) font.setPixelSize(c.FontHeight);
        font.setBold(c.Bold);
        memo->setFont(font);
        memo->setProperty("fixedPitch", s.FixedPitch);
      }
      if (memo->toPlainText() != ToQt(s.Text)) memo->setPlainText(ToQt(s.Text));
      break;
    }
    case TControlKind::DateTimePicker: {
      auto& s = static_cast<TDateTimePickerState&>(c);
      if (auto* date = qobject_cast<QDateEdit*>(w)) {
        Update(date, ToQt(RegionalSettings().ShortDateFormat()), &QDateEdit::displayFormat, &QDateEdit::setDisplayFormat);
        if (QtDate(s.Date).isValid()) Update(date, QtDate(s.Date), &QDateEdit::date, &QDateEdit::setDate);
      } else if (auto* time = qobject_cast<QTimeEdit*>(w)) {
        Update(time, ToQt(RegionalSettings().LongTimeFormat()), &QTimeEdit::displayFormat, &QTimeEdit::setDisplayFormat);
        if (QtTime(s.Time).isValid()) Update(time, QtTime(s.Time), &QTimeEdit::time, &QTimeEdit::setTime);
      }
      break;
    }
    case TControlKind::Button: {
      auto& s = static_cast<TButtonState&>(c);
      auto* button = static_cast<QPushButton*>(w);
      const auto* action = Form().Find<TActionState>(s.Action);
      const std::string& caption = s.GlyphOnly                  ? std::string()
                                   : s.Caption.empty() && action ? action->Caption
                                                                 : s.Caption;
      Update(button, ToQt(caption), &QPushButton::text, &QPushButton::setText);
      Update(button, Form().DefaultButton == s.Name, &QPushButton::isDefault, &QPushButton::setDefault);
      PushIcon(button, s.Icon == TStandardIcon::None && action ? action->Icon : s.Icon, b.Items);
      break;
    }
    case TControlKind::GroupBox: {
      auto* group = static_cast<QGroupBox*>(w);
      Update(group, ToQt(static_cast<TGroupBoxState&>(c).Caption), &QGroupBox::title, &QGroupBox::setTitle);
      break;
    }
    case TControlKind::PageControl: {
      auto& s = static_cast<TPageControlState&>(c);
      QTabWidget* pages = TabsOf(w);
      bool tabsChanged = false;
      int index = 0;
      for (TControlState* sheet : Form().Children(s.Name)) {
        if (sheet->Kind != TControlKind::TabSheet || index >= pages->count()) continue;
        const QString caption = ToQt(static_cast<TTabSheetState&>(*sheet).Caption);
        tabsChanged = tabsChanged || pages->tabText(index) != caption || pages->isTabVisible(index) != sheet->Visible ||
                      pages->isTabEnabled(index) != sheet->Enabled;
        if (pages->tabText(index) != caption) pages->setTabText(index, caption);
        if (pages->isTabVisible(index) != sheet->Visible) pages->setTabVisible(index, sheet->Visible);
        if (pages->isTabEnabled(index) != sheet->Enabled) pages->setTabEnabled(index, sheet->Enabled);
        ++index;
      }
      if (s.ActivePage >= 0 && s.ActivePage < pages->count())
        Update(pages, s.ActivePage, &QTabWidget::currentIndex, &QTabWidget::setCurrentIndex);
      if (auto* rows = dynamic_cast<THostPages*>(w)) {
        rows->SetFlatButtons(s.Style == TTabStyle::FlatButtons);
        if (tabsChanged) rows->TabsChanged();
        rows->ShowTabs(s.ShowTabs);
      } else if (pages->tabBar()->isHidden() == s.ShowTabs) {
        pages->tabBar()->setHidden(!s.ShowTabs);
        // A hidden bar is no stop of the Tab key (the pages would take the focus to nowhere).
        pages->tabBar()->setFocusPolicy(s.ShowTabs ? Qt::TabFocus : Qt::NoFocus);
        pages->setDocumentMode(!s.ShowTabs);
      }
      break;
    }
    case TControlKind::Splitter: {
      auto& s = static_cast<TSplitterState&>(c);
      auto* split = static_cast<QSplitter*>(w);
      for (int i = 0; i < split->count(); ++i) {
        QWidget* pane = split->widget(i);
        const int least = Scaled(s.MinPaneSize);
        if (split->orientation() == Qt::Horizontal && pane->minimumWidth() < least) pane->setMinimumWidth(least);
        if (split->orientation() == Qt::Vertical && pane->minimumHeight() < least) pane->setMinimumHeight(least);
      }
      // The presenter's sizes, when they changed since the last copy either way.
      if (!s.Sizes.empty() && s.Sizes != b.Widths) {
        QList<int> sizes;
        for (int size : s.Sizes) sizes << Scaled(size);
        split->setSizes(sizes);
        b.Widths = s.Sizes;
      }
      break;
    }
    case TControlKind::ListView: PushListView(b); break;
    case TControlKind::TreeView: PushTreeView(b); break;
    case TControlKind::StringGrid: PushGrid(b); break;
    case TControlKind::CellGrid: {
      auto& s = static_cast<TCellGridState&>(c);
      auto* cells = static_cast<THostCellGrid*>(w);
      cells->Show(s);
      // Moves come without a held button while the mouse is captured.
      Update(cells, s.TrackMouse || s.MouseCapture, &QWidget::hasMouseTracking, &QWidget::setMouseTracking);
      const bool captured = QWidget::mouseGrabber() == cells;
      const bool capture = s.MouseCapture && cells->isVisible() && cells->isEnabled();
      if (capture && !captured) cells->grabMouse();
      if (!capture && captured) cells->releaseMouse();
      break;
    }
    case TControlKind::PaintBox: static_cast<THostPaintBox*>(w)->Show(static_cast<TPaintBoxState&>(c), m_scale); break;
    case TControlKind::Action:
    case TControlKind::MenuItem:
    case TControlKind::ToolButton: PushAction(b); break;
    case TControlKind::ToolBar: {
      auto* bar = static_cast<THostToolBar*>(w);
      const auto style = static_cast<TToolBarState&>(c).ShowCaptions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
      Update(bar, style, &THostToolBar::toolButtonStyle, &THostToolBar::setToolButtonStyle);
      break;
    }
    case TControlKind::StatusBar: {
      auto& s = static_cast<TStatusBarState&>(c);
      auto* bar = static_cast<QStatusBar*>(w);
      std::vector<std::string> texts;
      for (const auto& panel : s.Panels) texts.push_back(panel.Text + "\t" + std::to_string(panel.Width));
      if (texts != b.Items) {
        for (QLabel* old : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
        for (const auto& panel : s.Panels) {
          auto* label = new QLabel(ToQt(panel.Text), bar);
          label->setMinimumWidth(Scaled(panel.Width));
          bar->addWidget(label);
        }
        b.Items = std::move(texts);
      }
      if (s.Panels.empty() && bar->currentMessage() != ToQt(s.SimpleText)) bar->showMessage(ToQt(s.SimpleText));
      break;
    }
    case TControlKind::Timer: {
      auto& s = static_cast<TTimerState&>(c);
      QTimer* timer = b.Timer;
      if (timer->interval() != s.Interval) timer->setInterval(s.Interval);
      if (s.Enabled && !timer->isActive()) timer->start();
      if (!s.Enabled && timer->isActive()) timer->stop();
      break;
    }
    case TControlKind::SpeedButton: {
      auto& s = static_cast<TSpeedButtonState&>(c);
      auto* button = static_cast<QToolButton*>(w);
      const auto* action = Form().Find<TActionState>(s.Action);
      const std::string& caption = s.Caption.empty() && action ? action->Caption : s.Caption;
      Update(button, ToQt(caption), &QToolButton::text, &QToolButton::setText);
      const TStandardIcon icon = s.Icon == TStandardIcon::None && action ? action->Icon : s.Icon;
      PushIcon(button, icon, b.Items);
      const Qt::ToolButtonStyle style = icon == TStandardIcon::None ? Qt::ToolButtonTextOnly
                                        : caption.empty()           ? Qt::ToolButtonIconOnly
                                                                    : Qt::ToolButtonTextBesideIcon;
      Update(button, style, &QToolButton::toolButtonStyle, &QToolButton::setToolButtonStyle);
      // The model keeps the state: a click's toggle comes back from the presenter.
      Update(button, s.Toggle, &QToolButton::isCheckable, &QToolButton::setCheckable);
      Update(button, s.Toggle && s.Down, &QToolButton::isChecked, &QToolButton::setChecked);
      Update(button, s.Flat, &QToolButton::autoRaise, &QToolButton::setAutoRaise);
      break;
    }
    case TControlKind::Shape: {
      auto& s = static_cast<TShapeState&>(c);
      static_cast<THostShape*>(w)->Set(s.Shape, ColourOf(s.Brush, w), ColourOf(s.Pen, w));
      break;
    }
    case TControlKind::Image: {
      auto& s = static_cast<TImageState&>(c);
      const std::string key = std::to_string(static_cast<int>(s.Icon)) + "/" + std::to_string(s.Size);
      if (b.Items.empty() || b.Items[0] != key) {
        auto* label = static_cast<QLabel*>(w);
        label->setPixmap(IconOf(s.Icon, label).pixmap(s.Size, s.Size));
        label->setFixedSize(s.Size, s.Size);
        b.Items = {key};
      }
      break;
    }
    case TControlKind::ProgressBar: {
      auto& s = static_cast<TProgressBarState&>(c);
      auto* bar = static_cast<QProgressBar*>(w);
      if (bar->minimum() != s.Min || bar->maximum() != s.Max) bar->setRange(s.Min, s.Max);
      Update(bar, s.Position, &QProgressBar::value, &QProgressBar::setValue);
      break;
    }
    case TControlKind::TrackBar: {
      auto& s = static_cast<TTrackBarState&>(c);
      auto* slider = static_cast<QSlider*>(w);
      if (slider->minimum() != s.Min || slider->maximum() != s.Max) slider->setRange(s.Min, s.Max);
      Update(slider, s.Frequency, &QSlider::tickInterval, &QSlider::setTickInterval);
      Update(slider, s.Position, &QSlider::value, &QSlider::setValue);
      break;
    }
    case TControlKind::OutlookButton: {
      auto& s = static_cast<TOutlookButtonState&>(c);
      auto* button = static_cast<TOutlookButton*>(w);
      if (button->Caption() != ToQt(s.Caption)) button->SetCaption(ToQt(s.Caption));
      button->SetCheck(s.Check);
      button->SetDown(s.Down);
      const std::string code = std::to_string(static_cast<int>(s.Picture));
      if (b.Items.empty() || b.Items[0] != code) {
        button->SetPicture(IconOf(s.Picture, button).pixmap(32, 32));
        b.Items = {code};
      }
      break;
    }
    case TControlKind::OutlookPanel:
      static_cast<TOutlookPanel*>(w)->SetThickBorder(static_cast<TOutlookPanelState&>(c).ThickBorder);
      break;
    case TControlKind::OutlookBar: PushOutlookBar(b); break;
    default: break;
  }
}

void THostWindow::PushOutlookBar(TBinding& b) {
  auto& s = static_cast<TOutlookBarState&>(*b.Control);
  auto* bar = static_cast<TOutlookPanel1*>(b.Widget);
  bar->SetThickBorder(s.ThickBorder);
  TSheetList& sheets = bar->Sheets();
  for (int i = 0; i < sheets.Count() && i < static_cast<int>(s.Sheets.size()); ++i)
    if (sheets.Sheet(i).Caption() != ToQt(s.Sheets[static_cast<size_t>(i)].Caption))
      sheets.Sheet(i).SetCaption(ToQt(s.Sheets[static_cast<size_t>(i)].Caption));
  // The bar shows and hides the sheets' panels: what it changed goes back into
  // their records, so the copy of the panels that follows keeps it.
  std::vector<bool> hidden;
  for (int i = 0; i < sheets.Count(); ++i) hidden.push_back(sheets.Sheet(i).Panel() && sheets.Sheet(i).Panel()->isHidden());
  bar->SetActivePanel(s.ActivePanel);
  s.ActivePanel = bar->ActivePanel();
  for (int i = 0; i < sheets.Count(); ++i) {
    QWidget* panel = sheets.Sheet(i).Panel();
    if (!panel || panel->isHidden() == hidden[static_cast<size_t>(i)]) continue;
    if (TControlState* record = Form().FindControl(s.Sheets[static_cast<size_t>(i)].Panel)) record->Visible = !panel->isHidden();
  }
}

void THostWindow::PullControl(TBinding& b) {
  TControlState& c = *b.Control;
  QWidget* w = b.Widget;
  switch (c.Kind) {
    case TControlKind::Edit: {
      auto& s = static_cast<TEditState&>(c);
      auto* edit = static_cast<QLineEdit*>(w);
      const QString qt = edit->text();
      std::string text = FromQt(qt);
      if (s.UpperCase)
        for (char& ch : text)
          if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      if (s.MaxLength > 0) text = CutUtf8(std::move(text), static_cast<size_t>(s.MaxLength));
      const bool selection = edit->hasSelectedText();
      const int caret = std::min(Utf8Offset(qt, selection ? edit->selectionStart() : edit->cursorPosition()),
                                 static_cast<int>(text.size()));
      const int selected =
          selection ? std::min(Utf8Offset(qt, edit->selectionEnd()), static_cast<int>(text.size())) - caret : 0;
      if (text != s.Text)
        s.UserEdit(std::move(text), caret);
      else
        s.SelStart = caret;
      s.SelLength = std::max(selected, 0);
      break;
    }
    case TControlKind::ComboBox: {
      auto& s = static_cast<TComboBoxState&>(c);
      auto* combo = static_cast<QComboBox*>(w);
      s.ItemIndex = combo->currentIndex();
      if (QLineEdit* line = combo->lineEdit()) {
        const QString qt = line->text();
        s.Text = FromQt(qt);
        s.SelStart = Utf8Offset(qt, line->cursorPosition());
        if (s.ItemIndex >= 0 && combo->itemText(s.ItemIndex) != qt) s.ItemIndex = -1;
      } else {
        s.Text = s.ItemIndex >= 0 ? FromQt(combo->itemText(s.ItemIndex)) : std::string();
      }
      break;
    }
    case TControlKind::SpinEdit: {
      auto& s = static_cast<TSpinEditState&>(c);
      auto* spin = static_cast<QSpinBox*>(w);
      s.Value = spin->value();
      s.Text = FromQt(spin->text());
      break;
    }
    case TControlKind::TrackBar: static_cast<TTrackBarState&>(c).Position = static_cast<QSlider*>(w)->value(); break;
    case TControlKind::Memo: static_cast<TMemoState&>(c).Text = FromQt(static_cast<QPlainTextEdit*>(w)->toPlainText()); break;
    case TControlKind::DateTimePicker: {
      auto& s = static_cast<TDateTimePickerState&>(c);
      if (auto* date = qobject_cast<QDateEdit*>(w)) {
        const QDate d = date->date();
        s.Date = {d.year(), d.month(), d.day()};
      } else if (auto* time = qobject_cast<QTimeEdit*>(w)) {
        const QTime t = time->time();
        s.Time = {t.hour(), t.minute(), t.second(), t.msec()};
      }
      break;
    }
    case TControlKind::PageControl: {
      static_cast<TPageControlState&>(c).ActivePage = TabsOf(w)->currentIndex();
      break;
    }
    case TControlKind::Splitter: {
      auto& s = static_cast<TSplitterState&>(c);
      s.Sizes.clear();
      for (int size : static_cast<QSplitter*>(w)->sizes()) s.Sizes.push_back(Unscaled(size));
      b.Widths = s.Sizes;
      break;
    }
    case TControlKind::ListView: PullListView(b); break;
    case TControlKind::TreeView: PullTreeView(b); break;
    case TControlKind::StringGrid: PullGrid(b); break;
    case TControlKind::OutlookButton: static_cast<TOutlookButtonState&>(c).Down = static_cast<TOutlookButton*>(w)->Down(); break;
    case TControlKind::OutlookBar: {
      auto& s = static_cast<TOutlookBarState&>(c);
      TSheetList& sheets = static_cast<TOutlookPanel1*>(w)->Sheets();
      s.ActivePanel = static_cast<TOutlookPanel1*>(w)->ActivePanel();
      for (int i = 0; i < sheets.Count() && i < static_cast<int>(s.Sheets.size()); ++i)
        if (QWidget* panel = sheets.Sheet(i).Panel())
          if (TControlState* record = Form().FindControl(s.Sheets[static_cast<size_t>(i)].Panel))
            record->Visible = !panel->isHidden();
      break;
    }
    default: break;  // check boxes and radio buttons change through their clicks
  }
}

void THostWindow::PushRadioGroup(TBinding& b) {
  auto& s = static_cast<TRadioGroupState&>(*b.Control);
  auto* group = static_cast<QGroupBox*>(b.Widget);
  Update(group, ToQt(s.Caption), &QGroupBox::title, &QGroupBox::setTitle);
  std::vector<std::string> items = s.Items;
  items.push_back(std::to_string(s.Columns));
  if (items != b.Items) {
    for (QRadioButton* old : group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
    auto* grid = static_cast<QGridLayout*>(group->layout());
    const int columns = std::max(1, s.Columns);
    const int rows = (static_cast<int>(s.Items.size()) + columns - 1) / columns;
    for (size_t i = 0; i < s.Items.size(); ++i) {
      auto* radio = NewRadioButton(ToQt(s.Items[i]), group);
      const int index = static_cast<int>(i);
      const std::string name = s.Name;
      connect(radio, &QRadioButton::clicked, this, [this, name, index] { Input([&] { m_presenter.ChooseItem(name, index); }); });
      grid->addWidget(radio, index % std::max(rows, 1), index / std::max(rows, 1));
    }
    b.Items = std::move(items);
  }
  const auto radios = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
  for (int i = 0; i < radios.size(); ++i) SetRadioChecked(radios[i], i == s.ItemIndex);
}

void THostWindow::PushListView(TBinding& b) {
  auto& list = static_cast<TListViewState&>(*b.Control);
  auto* tree = static_cast<QTreeWidget*>(b.Widget);
  const int columns = std::max(1, static_cast<int>(list.Columns.size()));
  if (tree->columnCount() != columns) tree->setColumnCount(columns);
  QTreeWidgetItem* header = tree->headerItem();
  std::vector<int> widths;
  for (int i = 0; i < static_cast<int>(list.Columns.size()); ++i) {
    const TListColumn& column = list.Columns[static_cast<size_t>(i)];
    if (header->text(i) != ToQt(column.Caption)) header->setText(i, ToQt(column.Caption));
    if (header->textAlignment(i) != static_cast<int>(AlignmentOf(column.Alignment)))
      header->setTextAlignment(i, Qt::Alignment(AlignmentOf(column.Alignment)));
    widths.push_back(column.Width);
  }
  // A filling column's width is the list widget's (FitFillingColumns).
  std::vector<bool> filling;
  for (const TListColumn& column : list.Columns) filling.push_back(column.AutoSize);
  for (size_t i = 0; i < widths.size(); ++i)
    if (filling[i]) widths[i] = -1;
  bool refit = false;
  if (widths != b.Widths) {
    // Column edges are scaled, so the columns fill what they fill in the design and no more.
    int left = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
      tree->header()->setSectionResizeMode(static_cast<int>(i), QHeaderView::Interactive);
      if (filling[i]) continue;
      const int right = left + widths[i];
      tree->setColumnWidth(static_cast<int>(i), Scaled(right) - Scaled(left));
      left = right;
    }
    if (auto* widget = dynamic_cast<THostListWidget*>(tree)) widget->SetFillingColumns(filling);
    b.Widths = widths;
    refit = true;
  }
  if (tree->header()->isHidden() == list.ShowColumnHeaders) tree->header()->setHidden(!list.ShowColumnHeaders);
  const auto mode = list.MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  Update(tree, mode, &QAbstractItemView::selectionMode, &QAbstractItemView::setSelectionMode);
  if (list.InUpdate()) return;  // the list shows again once its update ends

  refit = refit || tree->topLevelItemCount() != list.Count();
  while (tree->topLevelItemCount() > list.Count()) delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
  while (tree->topLevelItemCount() < list.Count()) tree->addTopLevelItem(new QTreeWidgetItem());
  Update(tree, list.ReadOnly ? QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers)
                             : QAbstractItemView::EditTriggers(QAbstractItemView::SelectedClicked),
         &QAbstractItemView::editTriggers, &QAbstractItemView::setEditTriggers);
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (list.CheckBoxes) flags |= Qt::ItemIsUserCheckable;
  if (!list.ReadOnly) flags |= Qt::ItemIsEditable;
  for (int i = 0; i < list.Count(); ++i) {
    const TListItem& m = list.Item(i);
    QTreeWidgetItem* item = tree->topLevelItem(i);
    if (item->flags() != flags) item->setFlags(flags);
    for (int col = 0; col < columns; ++col) {
      const std::string& text = col == 0 ? m.Caption
                                : static_cast<size_t>(col - 1) < m.SubItems.size() ? m.SubItems[static_cast<size_t>(col - 1)]
                                                                                    : std::string();
      if (item->text(col) != ToQt(text)) {
        item->setText(col, ToQt(text));
        refit = true;
      }
      const int alignment = static_cast<int>(
          AlignmentOf(col < static_cast<int>(list.Columns.size()) ? list.Columns[static_cast<size_t>(col)].Alignment
                                                                   : TAlignment::Left));
      if (item->textAlignment(col) != alignment) item->setTextAlignment(col, Qt::Alignment(alignment));
    }
    if (list.CheckBoxes) {
      const Qt::CheckState state = m.Checked ? Qt::Checked : Qt::Unchecked;
      if (!item->data(0, Qt::CheckStateRole).isValid() || item->checkState(0) != state) item->setCheckState(0, state);
    } else if (item->data(0, Qt::CheckStateRole).isValid()) {
      item->setData(0, Qt::CheckStateRole, QVariant());
    }
    if (item->data(0, kStateRole).toInt() != m.StateIndex + 1) {
      item->setIcon(0, m.StateIndex == 0 ? IconOf(TStandardIcon::Apply, tree) : QIcon());
      item->setData(0, kStateRole, m.StateIndex + 1);
    }
    if (item->isSelected() != m.Selected) item->setSelected(m.Selected);
    if (m.Focused && tree->currentItem() != item) tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
  if (const TListItem* target = list.ScrollRequest()) {
    const int index = list.IndexOf(target);
    QTreeWidgetItem* item = index >= 0 ? tree->topLevelItem(index) : nullptr;
    const bool seen = item && list.ScrollHow() == TScrollTo::PartlyVisibleIsEnough &&
                      tree->visualItemRect(item).intersects(tree->viewport()->rect());
    if (item && !seen) tree->scrollToItem(item);
    list.ClearScrollRequest();
  }
  if (refit)
    if (auto* widget = dynamic_cast<THostListWidget*>(tree)) widget->FitFillingColumns();
  OpenListEditor(b);
}

void THostWindow::PullListView(TBinding& b) {
  auto& list = static_cast<TListViewState&>(*b.Control);
  auto* tree = static_cast<QTreeWidget*>(b.Widget);
  if (list.InUpdate() || tree->topLevelItemCount() != list.Count()) return;
  QTreeWidgetItem* current = tree->currentItem();
  for (int i = 0; i < list.Count(); ++i) {
    TListItem& m = list.Item(i);
    QTreeWidgetItem* item = tree->topLevelItem(i);
    m.Selected.SetQuietly(item->isSelected());  // the user's change, which the host reports
    m.Focused = item == current;
    if (list.CheckBoxes) m.Checked = item->checkState(0) == Qt::Checked;
  }
}

namespace {

void SyncNodes(QTreeWidgetItem* parent, const TTreeNode& node, const TTreeNode* selected, QTreeWidgetItem*& selectedItem,
               const QWidget* style, Qt::ItemFlags flags) {
  while (parent->childCount() > node.Count()) delete parent->takeChild(parent->childCount() - 1);
  while (parent->childCount() < node.Count()) parent->addChild(new QTreeWidgetItem());
  for (int i = 0; i < node.Count(); ++i) {
    const TTreeNode& n = node.Child(i);
    QTreeWidgetItem* item = parent->child(i);
    if (item->flags() != flags) item->setFlags(flags);
    if (item->text(0) != ToQt(n.Text)) item->setText(0, ToQt(n.Text));
    const auto address = reinterpret_cast<quintptr>(&n);
    if (item->data(0, kNodeRole).value<quintptr>() != address) item->setData(0, kNodeRole, QVariant::fromValue(address));
    if (item->data(0, kStateRole).toInt() != static_cast<int>(n.Icon)) {
      item->setIcon(0, IconOf(n.Icon, style));
      item->setData(0, kStateRole, static_cast<int>(n.Icon));
    }
    SyncNodes(item, n, selected, selectedItem, style, flags);
    if (item->isExpanded() != n.Expanded) item->setExpanded(n.Expanded);
    if (&n == selected) selectedItem = item;
  }
}

void PullNodes(QTreeWidgetItem* parent, TTreeNode& node) {
  if (parent->childCount() != node.Count()) return;
  for (int i = 0; i < node.Count(); ++i) {
    TTreeNode& n = node.Child(i);
    QTreeWidgetItem* item = parent->child(i);
    n.Expanded = item->isExpanded();
    PullNodes(item, n);
  }
}

}  // namespace

void THostWindow::PushTreeView(TBinding& b) {
  auto& s = static_cast<TTreeViewState&>(*b.Control);
  auto* tree = static_cast<QTreeWidget*>(b.Widget);
  QTreeWidgetItem* selectedItem = nullptr;
  const TTreeNode* selected = s.Contains(s.Selected) ? s.Selected : nullptr;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (!s.ReadOnly) flags |= Qt::ItemIsEditable;
  if (s.DragNodes) flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  SyncNodes(tree->invisibleRootItem(), s.Root(), selected, selectedItem, tree, flags);
  if (tree->currentItem() != selectedItem) tree->setCurrentItem(selectedItem);
  Update(tree, s.ReadOnly ? QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers)
                          : QAbstractItemView::EditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed),
         &QAbstractItemView::editTriggers, &QAbstractItemView::setEditTriggers);
  if (tree->dragEnabled() != s.DragNodes) {
    tree->setDragEnabled(s.DragNodes);
    tree->setAcceptDrops(s.DragNodes);
    tree->viewport()->setAcceptDrops(s.DragNodes);
  }
  OpenTreeEditor(b);
}

void THostWindow::PullTreeView(TBinding& b) {
  auto& s = static_cast<TTreeViewState&>(*b.Control);
  auto* tree = static_cast<QTreeWidget*>(b.Widget);
  PullNodes(tree->invisibleRootItem(), s.Root());
  QTreeWidgetItem* current = tree->currentItem();
  auto* node = current ? reinterpret_cast<TTreeNode*>(current->data(0, kNodeRole).value<quintptr>()) : nullptr;
  s.Selected = s.Contains(node) ? node : nullptr;
}

void THostWindow::PushGrid(TBinding& b) {
  auto& grid = static_cast<TStringGridState&>(*b.Control);
  auto* table = static_cast<QTableWidget*>(b.Widget);
  const int fixedCols = std::clamp(grid.FixedCols, 0, 1);
  const int fixedRows = std::clamp(grid.FixedRows, 0, 1);
  const int rows = std::max(0, grid.RowCount() - fixedRows);
  const int cols = std::max(0, grid.ColCount() - fixedCols);
  Update(table, rows, &QTableWidget::rowCount, &QTableWidget::setRowCount);
  Update(table, cols, &QTableWidget::columnCount, &QTableWidget::setColumnCount);
  if (table->horizontalHeader()->isHidden() == (fixedRows == 1)) table->horizontalHeader()->setHidden(fixedRows == 0);
  if (table->verticalHeader()->isHidden() == (fixedCols == 1)) table->verticalHeader()->setHidden(fixedCols == 0);
  for (int c = 0; c < cols; ++c) {
    const QString caption = fixedRows ? ToQt(grid.Cell(c + fixedCols, 0)) : QString();
    QTableWidgetItem* header = table->horizontalHeaderItem(c);
    if (!header) table->setHorizontalHeaderItem(c, header = new QTableWidgetItem());
    if (header->text() != caption) header->setText(caption);
  }
  for (int r = 0; r < rows; ++r) {
    const QString caption = fixedCols ? ToQt(grid.Cell(0, r + fixedRows)) : QString();
    QTableWidgetItem* header = table->verticalHeaderItem(r);
    if (!header) table->setVerticalHeaderItem(r, header = new QTableWidgetItem());
    if (header->text() != caption) header->setText(caption);
  }
  std::vector<int> widths;
  for (int c = 0; c < grid.ColCount(); ++c) {
    const int width = grid.ColWidths[static_cast<size_t>(c)];
    widths.push_back(width > 0 ? width : grid.DefaultColWidth);
  }
  widths.push_back(grid.DefaultRowHeight);
  if (widths != b.Widths) {
    // Column edges are scaled, so the columns fill what they fill in the design and no more.
    int left = 0;
    for (int c = fixedCols; c < grid.ColCount(); ++c) {
      const int right = left + widths[static_cast<size_t>(c)];
      table->setColumnWidth(c - fixedCols, Scaled(right) - Scaled(left));
      left = right;
    }
    if (fixedCols) table->verticalHeader()->setMinimumWidth(Scaled(widths[0]));
    table->verticalHeader()->setDefaultSectionSize(Scaled(grid.DefaultRowHeight));
    b.Widths = widths;
  }
  QAbstractItemView::EditTriggers triggers = QAbstractItemView::NoEditTriggers;
  if (grid.Editing) {
    triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
               QAbstractItemView::SelectedClicked;
    if (grid.AlwaysShowEditor) triggers |= QAbstractItemView::CurrentChanged;
  }
  Update(table, triggers, &QAbstractItemView::editTriggers, &QAbstractItemView::setEditTriggers);
  Update(table, grid.RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems,
         &QAbstractItemView::selectionBehavior, &QAbstractItemView::setSelectionBehavior);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const QString text = ToQt(grid.Cell(c + fixedCols, r + fixedRows));
      QTableWidgetItem* item = table->item(r, c);
      if (!item) {
        table->setItem(r, c, new QTableWidgetItem(text));
      } else if (item->text() != text) {
        item->setText(text);
      }
    }
  }
  const int row = grid.Row - fixedRows, col = grid.Col - fixedCols;
  if (row >= 0 && row < rows && col >= 0 && col < cols && (table->currentRow() != row || table->currentColumn() != col)) {
    table->setCurrentCell(row, col);
    // A current cell whose start shows without scrolling leaves the start of the columns in view.
    if (table->horizontalHeader()->sectionPosition(col) < table->viewport()->width())
      table->horizontalScrollBar()->setValue(0);
  }
}

void THostWindow::PullGrid(TBinding& b) {
  auto& grid = static_cast<TStringGridState&>(*b.Control);
  auto* table = static_cast<QTableWidget*>(b.Widget);
  const int fixedCols = std::clamp(grid.FixedCols, 0, 1);
  const int fixedRows = std::clamp(grid.FixedRows, 0, 1);
  grid.ClientWidth = Unscaled(table->viewport()->width());
  if (table->rowCount() != grid.RowCount() - fixedRows || table->columnCount() != grid.ColCount() - fixedCols) return;
  for (int r = 0; r < table->rowCount(); ++r)
    for (int c = 0; c < table->columnCount(); ++c)
      if (const QTableWidgetItem* item = table->item(r, c)) grid.Cell(c + fixedCols, r + fixedRows) = FromQt(item->text());
}

QString THostWindow::GridEditText(const std::string& grid) const {
  auto it = m_gridEditors.find(grid);
  if (it != m_gridEditors.end() && it->second) {
    if (auto* line = qobject_cast<QLineEdit*>(it->second.data())) return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(it->second.data())) return combo->currentText();
  }
  auto* table = qobject_cast<QTableWidget*>(ControlWidget(grid));
  const QTableWidgetItem* item = table ? table->currentItem() : nullptr;
  return item ? item->text() : QString();
}

QStringList THostWindow::GridPickList(const std::string& grid, int col, int row) {
  QStringList items;
  Input([&] {
    m_presenter.PickList(grid, col, row);
    for (const auto& text : Form().Get<TStringGridState>(grid).PickList) items << ToQt(text);
  });
  return items;
}

bool THostWindow::GridMoving(const std::string& grid, const QModelIndex& from, const QModelIndex& to) {
  const auto& state = Form().Get<TStringGridState>(grid);
  const int fixedCols = std::clamp(state.FixedCols, 0, 1);
  const int fixedRows = std::clamp(state.FixedRows, 0, 1);
  bool allowed = false;
  const QString edited = GridEditText(grid);
  Input([&] {
    if (from.isValid()) m_presenter.LeaveCell(grid, from.column() + fixedCols, from.row() + fixedRows, FromQt(edited));
    allowed = m_presenter.SelectCell(grid, to.column() + fixedCols, to.row() + fixedRows);
  });
  // A key that ends the edit closes the editor before it moves on; a grid that
  // always shows its editor gets it back on the cell it stays on.
  const auto* shown = Form().Find<TStringGridState>(grid);
  auto* table = qobject_cast<QTableWidget*>(ControlWidget(grid));
  if (!allowed && table && shown && shown->Editing && shown->AlwaysShowEditor) {
    QTimer::singleShot(0, table, [table] {
      if (table->isVisible() && table->isEnabled() && table->currentIndex().isValid()) table->edit(table->currentIndex());
    });
  }
  return allowed;
}

void THostWindow::GridEditorOpened(const std::string& grid, QWidget* editor) { m_gridEditors[grid] = editor; }

void THostWindow::GridEditorClosed(const std::string& grid, QWidget* editor) {
  auto it = m_gridEditors.find(grid);
  if (it != m_gridEditors.end() && it->second == editor) m_gridEditors.erase(it);
}
