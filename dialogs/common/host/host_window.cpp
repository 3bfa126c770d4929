#include "dialogs/common/host/host_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "dialogs/common/host/host_cell_grid.h"
#include "dialogs/common/host/host_focus.h"
#include "dialogs/common/host/host_paint_box.h"
#include "dialogs/common/host/host_grid.h"
#include "dialogs/common/host/host_list.h"
#include "dialogs/common/host/host_outlook.h"
#include "dialogs/common/host/host_pages.h"
#include "dialogs/common/host/host_shape.h"
#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_tabbed_combo.h"
#include "dialogs/common/host/host_up_down.h"

namespace {

// A spin box whose buttons and arrow keys go to the form when it handles them.
// The least height of an edit field in the widget's font and style: its text
// and frame (a spin or date edit's buttons then share that height).
int EditHeight(const QWidget& widget) {
  QStyleOptionFrame option;
  option.initFrom(&widget);
  option.lineWidth = widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &widget);
  const QSize text(widget.fontMetrics().horizontalAdvance(QLatin1Char('x')), std::max(widget.fontMetrics().height(), 14) + 2);
  return widget.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &widget).height();
}

// A date or time edit as low as an edit field.
template <class Edit>
class THostDateTimeEdit : public Edit {
 public:
  using Edit::Edit;
  QSize minimumSizeHint() const override {
    const QSize hint = Edit::minimumSizeHint();
    return QSize(hint.width(), std::min(hint.height(), EditHeight(*this)));
  }
};

// Its least width is that of the number it shows (at least four digits), not
// that of the extremes of its range: an edit without limits takes any integer.
// It is as low as an edit field.
class TSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  std::function<bool(bool up)> Step;
  void stepBy(int steps) override {
    if (steps != 0 && Step && Step(steps > 0)) return;
    QSpinBox::stepBy(steps);
  }
  QSize minimumSizeHint() const override {
    const QSize hint = QSpinBox::minimumSizeHint();
    const QFontMetrics metrics = fontMetrics();
    const int extremes = std::max(metrics.horizontalAdvance(textFromValue(minimum())),
                                  metrics.horizontalAdvance(textFromValue(maximum())));
    const int shown = std::max({metrics.horizontalAdvance(text()), metrics.horizontalAdvance(specialValueText()),
                                metrics.horizontalAdvance(QStringLiteral("0000"))});
    return QSize(hint.width() - extremes + std::min(extremes, shown), std::min(hint.height(), EditHeight(*this)));
  }
};

// A push button as narrow as its caption lets it be: the least width some
// styles give a dialog button (80 pixels) is no minimum of the forms' buttons,
// which the forms size themselves (a "..." button beside an edit).
class THostPushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize minimumSizeHint() const override {
    QStyleOptionButton option;
    initStyleOption(&option);
    int width = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    if (!icon().isNull()) width += iconSize().width() + (text().isEmpty() ? 0 : 4);
    width += style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) +
             2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    return QSize(width, QPushButton::sizeHint().height());
  }
};

// A standard dialog's spacing in design pixels: the margin of a container,
// the gap between the rows of its controls and between a row's controls.
constexpr int kLayoutMargin = 8;
constexpr int kRowSpacing = 4;
constexpr int kColumnSpacing = 6;

// The client area of a window: never smaller than the form's client size,
// nor than its controls need (an explicit minimum would let the layout
// squeeze them).
class TClientArea : public QWidget {
 public:
  using QWidget::QWidget;
  void SetLeast(const QSize& least) {
    if (least == m_least) return;
    m_least = least;
    updateGeometry();
  }
  QSize minimumSizeHint() const override { return QWidget::minimumSizeHint().expandedTo(m_least); }
  QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(m_least); }

 private:
  QSize m_least{0, 0};
};

// A check box or radio button that a click anywhere on it works, as its
// bounds are the control's (not only its mark and caption). It needs the
// height of its mark or its caption, whichever is taller (the style's hint
// adds room for a focus frame around the caption).
template <class Button>
class THostToggle : public Button {
 public:
  using Button::Button;
  QSize minimumSizeHint() const override {
    const QSize hint = Button::minimumSizeHint();
    const bool radio = std::is_same_v<Button, QRadioButton>;
    const int mark = this->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight,
                                                nullptr, this);
    const int text = this->fontMetrics().size(Qt::TextShowMnemonic, this->text()).height();
    return QSize(hint.width(), std::min(hint.height(), std::max(mark, text) + 2));
  }

 protected:
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// Never destroyed: windows may go at the end of the process, after any static.
std::set<THostWindow*>& LiveWindows() {
  static auto* windows = new std::set<THostWindow*>;
  return *windows;
}

// Controls that are no widget of their container.
bool IsWidgetKind(TControlKind kind) {
  switch (kind) {
    case TControlKind::Action:
    case TControlKind::Timer:
    case TControlKind::PopupMenu:
    case TControlKind::MenuItem:
    case TControlKind::MainMenu:
    case TControlKind::ToolButton:
    case TControlKind::TabSheet: return false;
    default: return true;
  }
}

// Controls that take a whole row of their container.
bool IsBlockKind(TControlKind kind) {
  switch (kind) {
    case TControlKind::ListView:
    case TControlKind::TreeView:
    case TControlKind::StringGrid:
    case TControlKind::Memo:
    case TControlKind::GroupBox:
    case TControlKind::Panel:
    case TControlKind::PageControl:
    case TControlKind::RadioGroup:
    case TControlKind::ToolBar:
    case TControlKind::Splitter:
    case TControlKind::OutlookPanel:
    case TControlKind::StatusBar: return true;
    default: return false;
  }
}

// Controls of one line of text.
bool IsLineKind(TControlKind kind) {
  switch (kind) {
    case TControlKind::Label:
    case TControlKind::Edit:
    case TControlKind::CheckBox:
    case TControlKind::RadioButton:
    case TControlKind::ComboBox:
    case TControlKind::SpinEdit:
    case TControlKind::DateTimePicker:
    case TControlKind::Button:
    case TControlKind::SpeedButton: return true;
    default: return false;
  }
}

// Block controls that take the room the container has to spare.
bool IsGrowingKind(TControlKind kind) {
  return kind == TControlKind::ListView || kind == TControlKind::TreeView || kind == TControlKind::StringGrid ||
         kind == TControlKind::Memo || kind == TControlKind::PageControl || kind == TControlKind::Splitter;
}

// One filter of the application hands each event to the host window of its
// widget. A filter per window would be installed while an event is being
// filtered (a form's window made at its first showing), and Qt would then
// hand that same event to the filter of the window before it once more: a
// double click that opens a dialog opened it twice.
class THostEventRouter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* window = dynamic_cast<THostWindow*>(static_cast<QWidget*>(watched)->window());
    if (!window || !LiveWindows().count(window)) return false;
    return static_cast<QObject*>(window)->eventFilter(watched, event);
  }
};

// The router of the application, installed once (again for a new application).
void RouteApplicationEvents() {
  KeepFocusInTheProgram();
  static QPointer<THostEventRouter> router;
  if (router && router->parent() == qApp) return;
  router = new THostEventRouter(qApp);
  qApp->installEventFilter(router);
}

// The view of a form: its host window, deleted with the form.
class THostView : public IFormView {
 public:
  explicit THostView(THostWindow* window) : m_window(window) {}
  ~THostView() override { delete m_window.data(); }
  void Refresh() override {
    if (m_window) m_window->PushAndFollowClose();
  }
  THostWindow* Window() const { return m_window.data(); }

 private:
  QPointer<THostWindow> m_window;
};

}  // namespace

THostWindow::THostWindow(TFormPresenter& presenter, QWidget* parent) : QDialog(parent), m_presenter(presenter) {
  Build();
  RouteApplicationEvents();
  LiveWindows().insert(this);
  Push();
  FitToLayout(true);
}

void THostWindow::RefreshLayouts() {
  for (QWidget* child : findChildren<QWidget*>())
    if (!child->isWindow()) child->updateGeometry();
  for (QLayout* inner : findChildren<QLayout*>()) inner->invalidate();
  if (layout()) {
    layout()->invalidate();
    layout()->activate();  // the window's minimum becomes what the layout needs now
  }
}

int THostWindow::MenuHeight() const {
  QWidget* bar = layout() ? layout()->menuBar() : nullptr;
  return bar ? bar->sizeHint().height() : 0;
}

void THostWindow::KeepClientMinimum() {
  // The client area below the menu bar keeps the form's minimum; the window's
  // own minimum is what its layout needs, which Qt keeps as the captions change.
  const TFormState& form = Form();
  const bool separate = form.MinClientWidth > 0 || form.MinClientHeight > 0;
  static_cast<TClientArea*>(m_content)
      ->SetLeast(QSize(Scaled(separate ? form.MinClientWidth : form.ClientWidth),
                       Scaled(separate ? form.MinClientHeight : form.ClientHeight)));
}

void THostWindow::FitToLayout(bool startSize) {
  RefreshLayouts();
  const QSize needed = minimumSizeHint();
  const TFormState& form = Form();
  const int width = form.Width > 0 ? form.Width : form.ClientWidth;
  const int height = form.Height > 0 ? form.Height : form.ClientHeight;
  if (startSize && (width > 0 || height > 0)) {
    resize(QSize(Scaled(width), Scaled(height) + MenuHeight()).expandedTo(needed));
  } else if (needed.width() > this->width() || needed.height() > this->height()) {
    resize(size().expandedTo(needed));
  }
}

THostWindow::~THostWindow() {
  m_dead = true;
  // Hidden while the members live: an open cell editor closes and reports it here.
  hide();
  LiveWindows().erase(this);
  // The controls go while the window is whole: a string grid's selection
  // model, reset as its table goes, still asks the window.
  while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

void THostWindow::PushAll() {
  for (THostWindow* window : LiveWindows())
    if (!window->m_dead) window->Push();
}

QRadioButton* NewRadioButton(const QString& caption, QWidget* parent) {
  auto* radio = new THostToggle<QRadioButton>(parent);
  radio->setText(caption);
  return radio;
}

THostWindow& HostWindowOf(TFormPresenter& form) {
  if (auto* view = dynamic_cast<THostView*>(form.View()); view && view->Window()) return *view->Window();
  if (!form.IsCreated()) form.Create();
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  auto* window = new THostWindow(form, parent);
  if (THostWindow::ChecksShortCuts()) {
    const std::string problem = window->AmbiguousShortCuts();
    if (!problem.empty()) {
      delete window;
      qCritical("%s", problem.c_str());
      throw std::logic_error(problem);
    }
  }
  form.SetView(std::make_unique<THostView>(window));
  return *window;
}

THostWindow::TBinding& THostWindow::Bind(TControlState& control, QWidget* widget, QAction* action) {
  auto binding = std::make_unique<TBinding>();
  binding->Control = &control;
  binding->Widget = widget;
  binding->Action = action;
  if (widget) {
    widget->setObjectName(ToQt(control.Name));
    m_byWidget[widget] = binding.get();
  }
  if (action) action->setObjectName(ToQt(control.Name));
  TBinding& bound = *binding;
  m_byName[control.Name] = binding.get();
  m_bindings.push_back(std::move(binding));
  return bound;
}

THostWindow::TBinding* THostWindow::Find(std::string_view name) {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

const THostWindow::TBinding* THostWindow::Find(std::string_view name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

QWidget* THostWindow::ControlWidget(std::string_view name) const {
  const TBinding* b = Find(name);
  return b ? b->Widget : nullptr;
}

QAction* THostWindow::ControlAction(std::string_view name) const {
  const TBinding* b = Find(name);
  return b ? b->Action : nullptr;
}

QTimer* THostWindow::ControlTimer(std::string_view name) const {
  const TBinding* b = Find(name);
  return b ? b->Timer : nullptr;
}

std::string THostWindow::ControlOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    auto it = m_byWidget.find(w);
    if (it != m_byWidget.end()) return it->second->Control->Name;
  }
  return {};
}

int THostWindow::Scaled(int designPixels) const { return static_cast<int>(std::lround(designPixels * m_scale)); }

int THostWindow::Unscaled(int hostPixels) const { return static_cast<int>(std::lround(hostPixels / m_scale)); }

QSize THostWindow::ScaledSize(const TControlState& control) const {
  const TBounds& b = control.Bounds;
  // At a place of its own the edges are scaled, as AbsoluteGeometry places it.
  if (LayoutOf(control.Parent) == TLayout::Absolute)
    return {Scaled(b.Left + b.Width) - Scaled(b.Left), Scaled(b.Top + b.Height) - Scaled(b.Top)};
  return {Scaled(b.Width), Scaled(b.Height)};
}

void THostWindow::Build() {
  TFormState& form = Form();
  setObjectName(ToQt(form.Name()));
  setFont(HostFont());
  m_scale = DesignScale(font());
  setProperty(kDesignScaleProperty, m_scale);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (form.BorderIcons & BorderIconSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (form.BorderIcons & BorderIconMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (form.Border == TBorderStyle::Sizeable) flags |= Qt::WindowMinMaxButtonsHint;
  if (form.Border == TBorderStyle::None) flags = Qt::Dialog | Qt::FramelessWindowHint;
  setWindowFlags(flags);
  setSizeGripEnabled(form.Border == TBorderStyle::Sizeable);
  if (form.MainWindow) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
  }

  // Actions first: buttons, menu items and tool buttons refer to them.
  for (auto& control : form.Controls()) {
    if (control->Kind == TControlKind::Action) {
      CreateAction(*control);
    } else if (control->Kind == TControlKind::Timer) {
      auto* timer = new QTimer(this);
      timer->setObjectName(ToQt(control->Name));
      const std::string name = control->Name;
      connect(timer, &QTimer::timeout, this, [this, name] { Input([&] { m_presenter.Timer(name); }); });
      Bind(*control, nullptr).Timer = timer;
    }
  }

  auto* outer = new QVBoxLayout(this);
  BuildMainMenu(outer);
  auto* content = new TClientArea(this);
  m_content = content;
  outer->addWidget(content);
  outer->setContentsMargins(0, 0, 0, 0);
  Populate(content, "", form.Layout);
  // Controls hidden from the start take no room in the window's first size.
  for (auto& binding : m_bindings)
    if (binding->Widget && binding->Control->Kind != TControlKind::TabSheet && !binding->Control->Visible)
      binding->Widget->setHidden(true);

  KeepClientMinimum();
  m_pushedClientWidth = form.ClientWidth;
  m_pushedClientHeight = form.ClientHeight;

  // Labels name the control they stand for; the tab order is the model's.
  QWidget* previous = nullptr;
  for (auto& binding : m_bindings) {
    TControlState& control = *binding->Control;
    if (auto* label = qobject_cast<QLabel*>(binding->Widget); label && control.Kind == TControlKind::Label) {
      auto& state = static_cast<TLabelState&>(control);
      if (QWidget* buddy = ControlWidget(state.FocusControl)) label->setBuddy(buddy);
    }
    QWidget* w = binding->Widget;
    // A page control takes the focus on its tabs, before its pages' controls.
    if (control.Kind == TControlKind::PageControl) w = TabsFocusWidget(w);
    if (!w || w->focusPolicy() == Qt::NoFocus || qobject_cast<QGroupBox*>(w)) continue;
    if (!control.TabStop) w->setFocusPolicy(Qt::ClickFocus);
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
  if (form.HintHidePause > 0)
    for (auto& binding : m_bindings)
      if (binding->Widget) binding->Widget->setToolTipDuration(form.HintHidePause);
}

void THostWindow::Populate(QWidget* container, const std::string& parent, TLayout layout) {
  std::vector<std::pair<TControlState*, QWidget*>> children;
  for (TControlState* child : Form().Children(parent)) {
    if (!IsWidgetKind(child->Kind)) continue;
    children.emplace_back(child, CreateWidget(*child, container));
  }
  if (layout == TLayout::Absolute) {
    int right = 0, bottom = 0;
    for (auto& [control, widget] : children) {
      widget->setGeometry(AbsoluteGeometry(*control, widget));
      // A top-line bevel runs across to its container's edges, clipped: it needs no room.
      if (control->Kind == TControlKind::Shape && static_cast<TShapeState*>(control)->Shape == TShapeKind::TopLine)
        continue;
      right = std::max(right, widget->geometry().right() + 1);
      bottom = std::max(bottom, widget->geometry().bottom() + 1);
    }
    // A container with a height of its own clips what lies below it.
    const TControlState* own = Form().FindControl(parent);
    const int height = own ? ScaledSize(*own).height() : 0;
    container->setMinimumWidth(std::max(right + 4, own ? ScaledSize(*own).width() : 0));
    if (height > 0)
      container->setFixedHeight(height);
    else
      container->setMinimumHeight(bottom + 4);
    return;
  }
  for (auto& [control, widget] : children) {
    if (control->Bounds.Width > 0) widget->setMinimumWidth(Scaled(control->Bounds.Width));
    if (control->FixedHeight && control->Bounds.Height > 0)
      widget->setFixedHeight(Scaled(control->Bounds.Height));
    else if (control->Bounds.Height > 0)
      widget->setMinimumHeight(Scaled(control->Bounds.Height));
  }
  // An empty container (a bevel line) needs no room of its own.
  if (children.empty()) return;
  if (layout == TLayout::Columns) {
    auto* row = new QHBoxLayout(container);
    // A panel without a bevel only places its controls side by side, in the row of its container.
    const TControlState* own = Form().FindControl(parent);
    const bool plain = own && own->Kind == TControlKind::Panel && !static_cast<const TPanelState*>(own)->Bevel;
    const int margin = plain ? 0 : Scaled(kLayoutMargin);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(Scaled(kColumnSpacing));
    bool stretches = false;
    for (auto& [control, widget] : children) {
      // A container of absolute layout with a width of its own keeps that width (a button column).
      const bool keepsWidth = IsContainerKind(control->Kind) && control->Bounds.Width > 0 &&
                              LayoutOf(control->Name) == TLayout::Absolute;
      if (keepsWidth) widget->setFixedWidth(Scaled(control->Bounds.Width));
      const bool grows = IsBlockKind(control->Kind) && !keepsWidth;
      stretches = stretches || grows;
      row->addWidget(widget, grows ? 1 : 0);
    }
    // Controls of their own widths keep to the left.
    if (!stretches) row->addStretch(1);
    return;
  }
  LayOutRows(container, children);
}

TLayout THostWindow::LayoutOf(std::string_view container) const {
  if (container.empty()) return Form().Layout;
  const TControlState* control = Form().FindControl(container);
  if (!control) return TLayout::Rows;
  switch (control->Kind) {
    case TControlKind::GroupBox: return static_cast<const TGroupBoxState*>(control)->Layout;
    case TControlKind::Panel: return static_cast<const TPanelState*>(control)->Layout;
    case TControlKind::TabSheet: return static_cast<const TTabSheetState*>(control)->Layout;
    case TControlKind::OutlookPanel: return static_cast<const TOutlookPanelState*>(control)->Layout;
    default: return TLayout::Rows;
  }
}

QRect THostWindow::AbsoluteGeometry(const TControlState& control, const QWidget* widget) const {
  const TBounds& b = control.Bounds;
  const QSize hint = widget->sizeHint();
  // The edges are scaled, so that controls that abut in the design abut on the host.
  QRect r(Scaled(b.Left), Scaled(b.Top), b.Width > 0 ? Scaled(b.Left + b.Width) - Scaled(b.Left) : hint.width(),
          b.Height > 0 ? Scaled(b.Top + b.Height) - Scaled(b.Top) : hint.height());
  // A label without a caption (a coloured mark) needs no room for text.
  if (control.Kind == TControlKind::Label && static_cast<const TLabelState&>(control).Caption.empty()) return r;
  const QSize least = widget->minimumSizeHint();
  if (r.width() < least.width()) {
    const bool rightAligned = control.Kind == TControlKind::Label &&
                              static_cast<const TLabelState&>(control).Alignment == TAlignment::Right;
    if (rightAligned) r.setLeft(r.right() + 1 - least.width());
    r.setWidth(least.width());
  }
  // (The least height of a control whose height follows its width is that of
  // its narrowest form: it keeps its own.)
  if (r.height() < least.height() && !widget->hasHeightForWidth()) {
    // A control of one line grows about its middle, any other downwards.
    if (IsLineKind(control.Kind)) r.moveTop(std::max(0, r.top() - (least.height() - r.height()) / 2));
    r.setHeight(least.height());
  }
  return r;
}

namespace {

// Controls that take the width of their own content on a row, not the room to spare.
bool KeepsOwnWidth(TControlKind kind) {
  return kind == TControlKind::Button || kind == TControlKind::SpinEdit || kind == TControlKind::DateTimePicker ||
         kind == TControlKind::CheckBox || kind == TControlKind::RadioButton || kind == TControlKind::Label ||
         kind == TControlKind::SpeedButton || kind == TControlKind::Shape || kind == TControlKind::Image;
}

// Controls that hold a value a check box before them switches on.
bool IsValueKind(TControlKind kind) {
  return kind == TControlKind::Edit || kind == TControlKind::SpinEdit || kind == TControlKind::ComboBox ||
         kind == TControlKind::DateTimePicker;
}

}  // namespace

// Rows in tab order, as a standard dialog: a label with the control that
// follows it, the buttons right after that one (a "..." button) and the labels
// after them that caption nothing (a unit, a value); a check box with the value
// it switches on; a whole-row control (lists, grids, groups, pages, memos)
// alone; the run of buttons that ends the container in one row at the bottom
// right, and any other run of buttons right-aligned; any other control alone.
void THostWindow::LayOutRows(QWidget* container, const std::vector<std::pair<TControlState*, QWidget*>>& children) {
  auto* grid = new QGridLayout(container);
  const int margin = Scaled(kLayoutMargin);
  grid->setContentsMargins(margin, margin, margin, margin);
  grid->setHorizontalSpacing(Scaled(kColumnSpacing));
  grid->setVerticalSpacing(Scaled(kRowSpacing));
  grid->setColumnStretch(1, 1);
  const size_t count = children.size();
  const auto kind = [&](size_t k) { return children[k].first->Kind; };
  // Whether the controls from k on are all buttons: the container's button row.
  const auto endingButtons = [&](size_t k) {
    for (size_t m = k; m < count; ++m)
      if (kind(m) != TControlKind::Button) return false;
    return k < count;
  };
  const auto isInline = [&](size_t k) {
    return k < count && kind(k) != TControlKind::Label && !IsBlockKind(kind(k)) && !endingButtons(k);
  };
  // A label that captions no control after it stays on the row before it.
  const auto isTrailer = [&](size_t k) {
    if (k >= count || kind(k) != TControlKind::Label) return false;
    if (!static_cast<const TLabelState&>(*children[k].first).FocusControl.empty()) return false;
    return !isInline(k + 1);
  };
  // The rest of a row after its control at j - 1: buttons, then trailing labels.
  const auto addRest = [&](QHBoxLayout* line, size_t j) {
    for (; j < count && kind(j) == TControlKind::Button && !endingButtons(j); ++j) line->addWidget(children[j].second);
    for (; isTrailer(j); ++j) line->addWidget(children[j].second);
    return j;
  };
  const auto NewLine = [this] {
    auto* line = new QHBoxLayout();
    line->setSpacing(Scaled(kColumnSpacing));
    return line;
  };
  int row = 0;
  bool grows = false;
  for (size_t i = 0; i < count;) {
    TControlState* control = children[i].first;
    QWidget* widget = children[i].second;
    if (control->Kind == TControlKind::Label) {
      size_t j = i + 1;
      if (!isInline(j)) {
        grid->addWidget(widget, row++, 0, 1, 2);
        i = j;
        continue;
      }
      auto* line = NewLine();
      const bool ownWidth = KeepsOwnWidth(kind(j));
      line->addWidget(children[j].second, ownWidth ? 0 : 1);
      j = addRest(line, j + 1);
      if (ownWidth) line->addStretch(1);
      grid->addWidget(widget, row, 0);
      grid->addLayout(line, row++, 1);
      i = j;
    } else if ((control->Kind == TControlKind::CheckBox || control->Kind == TControlKind::RadioButton) &&
               i + 1 < count && IsValueKind(kind(i + 1))) {
      auto* line = NewLine();
      line->addWidget(widget);
      const bool ownWidth = KeepsOwnWidth(kind(i + 1));
      line->addWidget(children[i + 1].second, ownWidth ? 0 : 1);
      i = addRest(line, i + 2);
      if (ownWidth) line->addStretch(1);
      grid->addLayout(line, row++, 0, 1, 2);
    } else if (control->Kind == TControlKind::Button) {
      auto* line = NewLine();
      line->addStretch(1);
      const bool ending = endingButtons(i);
      size_t j = i;
      while (j < count && kind(j) == TControlKind::Button) line->addWidget(children[j++].second);
      if (ending && !grows) grid->setRowStretch(row++, 1);  // the buttons go to the bottom
      grid->addLayout(line, row++, 0, 1, 2);
      i = j;
    } else {
      grid->addWidget(widget, row, 0, 1, 2);
      if (IsGrowingKind(control->Kind) && !control->FixedHeight) {
        grid->setRowStretch(row, 1);
        grows = true;
      }
      ++row;
      ++i;
    }
  }
  // Nothing takes the room to spare: the rows keep to the top, sized to their contents.
  if (!grows && (count == 0 || kind(count - 1) != TControlKind::Button)) grid->setRowStretch(row, 1);
}

QWidget* THostWindow::CreateWidget(TControlState& control, QWidget* parent) {
  const std::string name = control.Name;
  // A value the user changed; the copies of the form state change values too.
  const auto changed = [this, name] {
    if (!m_pushing) Input([&] { m_presenter.Change(name); });
  };
  QWidget* widget = nullptr;
  switch (control.Kind) {
    case TControlKind::Label: widget = new QLabel(parent); break;
    case TControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      connect(edit, &QLineEdit::textEdited, this, [this, name] { Input([&] { m_presenter.Change(name); }); });
      widget = edit;
      break;
    }
    case TControlKind::CheckBox: {
      auto* box = new THostToggle<QCheckBox>(parent);
      connect(box, &QCheckBox::clicked, this, [this, name] { Input([&] { m_presenter.Click(name); }); });
      widget = box;
      break;
    }
    case TControlKind::RadioButton: {
      auto* radio = new THostToggle<QRadioButton>(parent);
      connect(radio, &QRadioButton::clicked, this, [this, name] { Input([&] { m_presenter.Click(name); }); });
      widget = radio;
      break;
    }
    case TControlKind::RadioGroup: return CreateRadioGroup(control, parent);
    case TControlKind::ComboBox: {
      auto* combo = static_cast<TComboBoxState&>(control).TabbedItems ? new THostTabbedComboBox(parent)
                                                                       : new QComboBox(parent);
      combo->setInsertPolicy(QComboBox::NoInsert);
      connect(combo, &QComboBox::activated, this,
              [this, name](int index) { Input([&] { m_presenter.ChooseItem(name, index); }); });
      connect(combo, &QComboBox::editTextChanged, this, [this, name, combo] {
        if (!m_pushing && combo->isEditable() && combo->lineEdit() && combo->lineEdit()->isModified())
          Input([&] { m_presenter.Change(name); });
      });
      widget = combo;
      break;
    }
    case TControlKind::SpinEdit: {
      auto* spin = new TSpinBox(parent);
      connect(spin, &QSpinBox::textChanged, this, changed);
      spin->Step = [this, name](bool up) {
        if (!m_presenter.HasHandler(name, TEventKind::Click)) return false;
        Input([&] { m_presenter.SpinButton(name, up); });
        return true;
      };
      widget = spin;
      break;
    }
    case TControlKind::Memo: {
      auto* memo = new QPlainTextEdit(parent);
      connect(memo, &QPlainTextEdit::textChanged, this, changed);
      widget = memo;
      break;
    }
    case TControlKind::DateTimePicker: {
      auto& picker = static_cast<TDateTimePickerState&>(control);
      if (picker.Mode == TPickerKind::Date) {
        auto* date = new THostDateTimeEdit<QDateEdit>(parent);
        date->setCalendarPopup(true);
        connect(date, &QDateEdit::dateChanged, this, changed);
        widget = date;
      } else {
        auto* time = new THostDateTimeEdit<QTimeEdit>(parent);
        connect(time, &QTimeEdit::timeChanged, this, changed);
        widget = time;
      }
      break;
    }
    case TControlKind::Button: {
      auto* button = new THostPushButton(parent);
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, [this, name] { Input([&] { m_presenter.Click(name); }); });
      widget = button;
      break;
    }
    case TControlKind::GroupBox: {
      auto* group = new QGroupBox(parent);
      Bind(control, group);
      Populate(group, name, static_cast<TGroupBoxState&>(control).Layout);
      return group;
    }
    case TControlKind::Panel: {
      auto* panel = new QFrame(parent);
      if (static_cast<TPanelState&>(control).Bevel) panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      Bind(control, panel);
      Populate(panel, name, static_cast<TPanelState&>(control).Layout);
      return panel;
    }
    case TControlKind::Splitter: {
      auto& s = static_cast<TSplitterState&>(control);
      auto* split = new QSplitter(s.Orientation == TOrientation::Horizontal ? Qt::Horizontal : Qt::Vertical, parent);
      split->setChildrenCollapsible(false);
      Bind(control, split);
      for (TControlState* child : Form().Children(name)) {
        if (!IsWidgetKind(child->Kind)) continue;
        split->addWidget(CreateWidget(*child, split));
        // The panes after the first take what the window grows by.
        if (split->count() > 1) split->setStretchFactor(split->count() - 1, 1);
      }
      connect(split, &QSplitter::splitterMoved, this, [this, name] { PaneSizesChanged(name); });
      return split;
    }
    case TControlKind::PageControl: {
      QWidget* widget = nullptr;
      const auto& state = static_cast<TPageControlState&>(control);
      if (state.MultiLine || state.Style != TTabStyle::Tabs)
        widget = new THostPages(parent);
      else
        widget = NewTabWidget(parent);
      QTabWidget* pages = TabsOf(widget);
      pages->setObjectName(ToQt(name));
      Bind(control, widget);
      for (TControlState* sheet : Form().Children(name)) {
        if (sheet->Kind != TControlKind::TabSheet) continue;
        auto* page = new QWidget(pages);
        Bind(*sheet, page);
        Populate(page, sheet->Name, static_cast<TTabSheetState&>(*sheet).Layout);
        pages->addTab(page, QString());
      }
      connect(pages, &QTabWidget::currentChanged, this, changed);
      return widget;
    }
    case TControlKind::ListView: return CreateListView(control, parent);
    case TControlKind::TreeView: return CreateTreeView(control, parent);
    case TControlKind::StringGrid: return CreateGrid(control, parent);
    case TControlKind::ToolBar: return CreateToolBar(control, parent);
    case TControlKind::StatusBar: widget = new QStatusBar(parent); break;
    case TControlKind::SpeedButton: {
      // Never takes the focus; pressed and released also when the mouse leaves and comes back while held.
      auto* button = new QToolButton(parent);
      button->setFocusPolicy(Qt::NoFocus);
      connect(button, &QToolButton::pressed, this, [this, name] { Input([&] { m_presenter.MouseDown(name); }); });
      connect(button, &QToolButton::released, this, [this, name] { Input([&] { m_presenter.MouseUp(name); }); });
      connect(button, &QToolButton::clicked, this, [this, name] { Input([&] { m_presenter.Click(name); }); });
      widget = button;
      break;
    }
    case TControlKind::Shape: widget = new THostShape(parent); break;
    case TControlKind::ProgressBar: widget = new QProgressBar(parent); break;
    case TControlKind::TrackBar: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setTickPosition(QSlider::TicksBelow);
      connect(slider, &QSlider::valueChanged, this, changed);
      widget = slider;
      break;
    }
    case TControlKind::Image: widget = new QLabel(parent); break;
    case TControlKind::OutlookButton: {
      auto* button = new TOutlookButton(parent);
      button->OnChange = [this, name] {
        if (!m_pushing) Input([&] { m_presenter.Change(name); });
      };
      widget = button;
      break;
    }
    case TControlKind::OutlookPanel: {
      auto* panel = new TOutlookPanel(parent);
      Bind(control, panel);
      Populate(panel, name, static_cast<TOutlookPanelState&>(control).Layout);
      return panel;
    }
    case TControlKind::OutlookBar: return CreateOutlookBar(control, parent);
    case TControlKind::CellGrid: {
      auto* cells = new THostCellGrid(parent);
      cells->Show(static_cast<TCellGridState&>(control));  // its size, before the layout asks
      cells->SetMouseHandler([this, name](TEventKind kind, TMouseButton button, TCellPoint at, uint32_t shift) {
        Input([&] {
          if (kind == TEventKind::MouseDown)
            m_presenter.MouseDown(name, button, at, shift);
          else if (kind == TEventKind::MouseMove)
            m_presenter.MouseMove(name, at, shift);
          else
            m_presenter.MouseUp(name, button, at, shift);
        });
      });
      widget = cells;
      break;
    }
    case TControlKind::UpDown: {
      auto* upDown = new THostUpDown(parent);
      upDown->OnStep = [this, name](bool up) { Input([&] { m_presenter.UpDownClick(name, up); }); };
      widget = upDown;
      break;
    }
    case TControlKind::PaintBox: {
      auto* box = new THostPaintBox(parent);
      box->SetMouseHandler([this, name](TEventKind kind, TMouseButton button, TCellPoint at, uint32_t shift) {
        Input([&] {
          if (kind == TEventKind::MouseDown)
            m_presenter.MouseDown(name, button, at, shift);
          else
            m_presenter.MouseUp(name, button, at, shift);
        });
      });
      widget = box;
      break;
    }
    default: throw std::logic_error(control.Name + ": the host shows no " + ControlKindName(control.Kind));
  }
  Bind(control, widget);
  return widget;
}

// The sheets' panels are made on the bar; the bar shows and places them.
QWidget* THostWindow::CreateOutlookBar(TControlState& control, QWidget* parent) {
  auto& state = static_cast<TOutlookBarState&>(control);
  const std::string name = control.Name;
  auto* bar = new TOutlookPanel1(parent);
  Bind(control, bar);
  for (const TOutlookSheetState& sheet : state.Sheets) {
    TOutlookSheet& made = bar->Sheets().Add();
    made.SetCaption(ToQt(sheet.Caption));
    TControlState* panel = Form().FindControl(sheet.Panel);
    if (panel && panel->Parent == name && IsWidgetKind(panel->Kind)) made.SetPanel(CreateWidget(*panel, bar));
  }
  bar->OnActivePanelChange = [this, name] {
    if (!m_pushing) Input([&] { m_presenter.Change(name); });
  };
  return bar;
}

QWidget* THostWindow::CreateRadioGroup(TControlState& control, QWidget* parent) {
  auto* group = new QGroupBox(parent);
  auto* grid = new QGridLayout(group);
  grid->setVerticalSpacing(Scaled(kRowSpacing));
  Bind(control, group);
  return group;
}

QWidget* THostWindow::CreateListView(TControlState& control, QWidget* parent) {
  const std::string name = control.Name;
  auto* tree = new THostListWidget(*this, name, parent);
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  tree->setUniformRowHeights(true);
  tree->setAllColumnsShowFocus(true);
  tree->setSortingEnabled(false);
  tree->header()->setSectionsClickable(true);
  tree->header()->setStretchLastSection(false);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setItemDelegate(new THostListDelegate(*this, name, tree));
  connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, name, tree] {
    if (m_pushing) return;
    Input([&] {
      QTreeWidgetItem* current = tree->currentItem();
      const int index = current ? tree->indexOfTopLevelItem(current) : -1;
      if (index >= 0) m_presenter.SelectItem(name, index, current->isSelected());
    });
  });
  connect(tree, &QTreeWidget::itemChanged, this, [this, name, tree](QTreeWidgetItem* item, int column) {
    if (m_pushing || column != 0) return;
    Input([&] {
      TFormEvent event(TEventKind::Change, name);
      event.Index = tree->indexOfTopLevelItem(item);
      m_presenter.Fire(event);
    });
  });
  connect(tree->header(), &QHeaderView::sectionClicked, this,
          [this, name](int column) { Input([&] { m_presenter.ColumnClick(name, column); }); });
  Bind(control, tree);
  return tree;
}

QWidget* THostWindow::CreateTreeView(TControlState& control, QWidget* parent) {
  const std::string name = control.Name;
  auto* tree = new THostTreeWidget(*this, name, parent);
  tree->setHeaderHidden(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setItemDelegate(new THostListDelegate(*this, name, tree));
  tree->setDragDropMode(QAbstractItemView::DragDrop);
  tree->setDefaultDropAction(Qt::CopyAction);
  tree->setDragEnabled(false);
  tree->setAcceptDrops(false);
  connect(tree, &QTreeWidget::currentItemChanged, this, [this, name] {
    if (!m_pushing) Input([&] { m_presenter.Change(name); });
  });
  Bind(control, tree);
  return tree;
}

QWidget* THostWindow::CreateGrid(TControlState& control, QWidget* parent) {
  auto* table = new QTableWidget(parent);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setSelectionBehavior(QAbstractItemView::SelectItems);
  table->setSelectionModel(new THostGridSelection(*this, control.Name, table->model(), table));
  table->setItemDelegate(new THostGridDelegate(*this, control.Name, table));
  // Fixed cells read from the left, as the grid's own cells do.
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Bind(control, table);
  return table;
}

void THostWindow::Input(const std::function<void()>& call) {
  if (m_dead) return;
  Pull();
  try {
    call();
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
  if (m_dead) return;
  Push();
  FollowClose();
}

void THostWindow::PaneSizesChanged(const std::string& splitter) {
  // Reported once the panes and what they hold have their new sizes.
  if (m_pushing || !m_paneChanges.insert(splitter).second) return;
  QTimer::singleShot(0, this, [this, splitter] {
    m_paneChanges.erase(splitter);
    if (isVisible()) Input([&] { m_presenter.Change(splitter); });
  });
}

void THostWindow::PanelResized(const std::string& panel) {
  // Reported once, with the size the panel has when the event loop comes back.
  if (!m_resizes.insert(panel).second) return;
  QTimer::singleShot(0, this, [this, panel] {
    m_resizes.erase(panel);
    const TBinding* b = Find(panel);
    QWidget* widget = panel.empty() ? this : b ? b->Widget : nullptr;
    if (!widget || !isVisible()) return;
    const QSize size = widget->size();
    Input([&] { m_presenter.Resize(panel, Unscaled(size.width()), Unscaled(size.height())); });
  });
}

void THostWindow::ShowError(const QString& text) {
  Push();
  ShowExceptionBox(this, text);
}

void THostWindow::PushAndFollowClose() {
  Push();
  FollowClose();
}

void THostWindow::FollowClose() {
  if (!isVisible() || m_presenter.IsShowing()) return;
  QDialog::done(m_presenter.ModalResult());
}

void THostWindow::Open() {
  m_presenter.BeginShow(false);
  Push();
  if (!m_presenter.IsShowing()) return;
  FitToLayout(false);
  CenterOnScreen();
  AttachToHostWindow(this);
  setWindowModality(m_presenter.Form().BlocksOtherWindows ? Qt::ApplicationModal : Qt::NonModal);
  show();
  raise();
  activateWindow();
  m_pushedFocus.clear();
  PushFocus();
}

int THostWindow::RunModal() {
  PushAll();
  m_presenter.BeginShow(true);
  Push();
  if (!m_presenter.IsShowing()) return m_presenter.ModalResult();
  FitToLayout(false);
  CenterOnScreen();
  setModal(true);
  AttachToHostWindow(this);
  QTimer::singleShot(0, this, [this] {
    m_pushedFocus.clear();
    PushFocus();
  });
  exec();
  if (m_presenter.IsShowing()) m_presenter.EndShow();  // the window went without the form's close
  return m_presenter.ModalResult();
}

void THostWindow::CenterOnScreen() {
  if (Form().Position != TFormPosition::ScreenCenter || !screen()) return;
  // Before the first showing the window has its default size, not the layout's.
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  move(screen()->availableGeometry().center() - rect().center());
}

void THostWindow::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape are the form's dialog keys; they reached this point
  // because no button took them.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void THostWindow::closeEvent(QCloseEvent* event) {
  if (m_presenter.IsShowing()) {
    event->ignore();
    Input([&] { m_presenter.Close(ModalResult::Cancel); });
    return;
  }
  QDialog::closeEvent(event);
}

void THostWindow::reject() {
  if (m_presenter.IsShowing()) {
    Input([&] { m_presenter.Close(ModalResult::Cancel); });
    return;
  }
  QDialog::reject();
}

bool THostWindow::eventFilter(QObject* watched, QEvent* event) {
  if (m_dead || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != this) return false;
  bool consumed = false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // A key goes first to the focus widget (the window itself while no
      // control has the focus), then up to its parents: take it once.
      // The menu bar, while it has the keyboard (after Alt+letter and Escape),
      // takes the keys itself: its Escape leaves it, not the form.
      const QWidget* focus = QApplication::focusWidget();
      if (!m_forwarding && (widget == focus || (!focus && widget == this)) && !qobject_cast<QMenuBar*>(widget))
        KeyEvent(widget, static_cast<QKeyEvent*>(event), consumed);
      break;
    }
    case QEvent::FocusIn: {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (m_pushing || reason == Qt::PopupFocusReason) break;
      const std::string name = ControlOf(widget);
      if (name.empty()) break;
      m_pushedFocus = name;  // where the focus is now; a handler that moves it back is copied
      const int key = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ? VirtualKey::Tab : 0;
      const uint32_t shift = reason == Qt::BacktabFocusReason ? ShiftShift : ShiftNone;
      if (name != Form().ActiveControl) Input([&] { m_presenter.Focus(name, key, shift); });
      break;
    }
    case QEvent::Resize:
      if (widget == this && m_presenter.HasHandler("", TEventKind::Resize)) {
        PanelResized("");
      } else if (const TBinding* b = Find(ControlOf(widget)); b && b->Widget == widget) {
        if (b->Control->Kind == TControlKind::Splitter)
          PaneSizesChanged(b->Control->Name);
        else if (b->Control->Kind == TControlKind::Panel && m_presenter.HasHandler(b->Control->Name, TEventKind::Resize))
          PanelResized(b->Control->Name);
      }
      break;
    case QEvent::ContextMenu:
      if (!m_forwarding) ContextEvent(widget, static_cast<QContextMenuEvent*>(event), consumed);
      break;
    case QEvent::MouseButtonPress: {
      // A label or picture with a MouseDown handler hears any button go down on it.
      const TBinding* b = Find(ControlOf(widget));
      if (!b || b->Widget != widget ||
          (b->Control->Kind != TControlKind::Label && b->Control->Kind != TControlKind::Image) ||
          !m_presenter.HasHandler(b->Control->Name, TEventKind::MouseDown))
        break;
      const std::string name = b->Control->Name;
      m_labelPressed = name;
      consumed = true;
      Input([&] { m_presenter.MouseDown(name); });
      break;
    }
    case QEvent::MouseButtonRelease: {
      // A label is clicked when the left button goes up over it, after the
      // MouseUp of a press it heard.
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const TBinding* b = Find(ControlOf(widget));
      // A grid is clicked when the left button goes up over one of its cells.
      if (auto* table = b ? qobject_cast<QTableWidget*>(b->Widget) : nullptr; table && widget == table->viewport()) {
        if (mouse->button() == Qt::LeftButton && table->indexAt(mouse->position().toPoint()).isValid()) {
          const std::string name = b->Control->Name;
          Input([&] { m_presenter.Click(name); });
        }
        break;
      }
      if (!b || b->Widget != widget ||
          (b->Control->Kind != TControlKind::Label && b->Control->Kind != TControlKind::Image))
        break;
      const std::string name = b->Control->Name;
      if (m_labelPressed == name) {
        m_labelPressed.clear();
        Input([&] { m_presenter.MouseUp(name); });
      }
      if (mouse->button() != Qt::LeftButton || !widget->rect().contains(mouse->position().toPoint())) break;
      Input([&] { m_presenter.Click(name); });
      break;
    }
    case QEvent::MouseButtonDblClick: {
      const std::string name = ControlOf(widget);
      TBinding* b = Find(name);
      if (auto* table = b ? qobject_cast<QTableWidget*>(b->Widget) : nullptr; table && widget == table->viewport()) {
        Input([&] { m_presenter.DoubleClick(name); });
        break;
      }
      auto* tree = b ? qobject_cast<QTreeWidget*>(b->Widget) : nullptr;
      if (!tree || widget != tree->viewport()) break;
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      QTreeWidgetItem* item = tree->itemAt(at);
      const int index = item && b->Control->Kind == TControlKind::ListView ? tree->indexOfTopLevelItem(item) : -1;
      Input([&] { m_presenter.DoubleClick(name, index); });
      break;
    }
    default: break;
  }
  return consumed;
}

void THostWindow::KeyEvent(QWidget* widget, QKeyEvent* event, bool& consumed) {
  const int key = VirtualKeyOf(*event);
  // Tab moves the focus, the window's own business; its release is the form's.
  if (key == VirtualKey::Tab && event->type() == QEvent::KeyPress) return;
  const std::string name = ControlOf(widget);
  const uint32_t shift = ShiftOf(event->modifiers());
  if (event->type() == QEvent::KeyRelease) {
    if (!event->isAutoRepeat()) Input([&] { m_presenter.KeyUp(name, key, shift); });
    return;
  }
  // Controls whose own Enter or Escape matters: an open list of a combo box,
  // an open editor of a grid.
  bool wants = false;
  if (key == VirtualKey::Return || key == VirtualKey::Escape) {
    if (auto* combo = qobject_cast<QComboBox*>(ControlWidget(name)); combo && combo->view()->isVisible()) wants = true;
    if (auto it = m_gridEditors.find(name); it != m_gridEditors.end() && it->second) wants = true;
    if (auto it = m_listEditors.find(name); it != m_listEditors.end() && it->second.Editor) wants = true;
  }
  const int character = CharacterOf(*event);
  int newKey = key;
  int newCharacter = character;
  bool passes = true;
  Input([&] { passes = m_presenter.Key(name, newKey, newCharacter, shift, wants); });
  if (!passes) {
    consumed = true;
    return;
  }
  if (newCharacter != character && character != 0 && !m_dead) {
    // A handler put another character in place of the typed one.
    const auto code = static_cast<char32_t>(newCharacter);
    QKeyEvent replaced(QEvent::KeyPress, event->key(), event->modifiers(), QString::fromUcs4(&code, 1));
    consumed = true;
    m_forwarding = true;
    QCoreApplication::sendEvent(widget, &replaced);
    m_forwarding = false;
  }
}

void THostWindow::ContextEvent(QWidget* widget, QContextMenuEvent* event, bool& consumed) {
  const std::string name = ControlOf(widget);
  TBinding* b = Find(name);
  if (!b || !b->Widget) return;
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  const QPoint at = keyboard ? QPoint(-1, -1) : b->Widget->mapFromGlobal(event->globalPos());
  int col = -1, row = -1;
  if (b->Control->Kind == TControlKind::CellGrid) {
    const auto& cells = static_cast<TCellGridState&>(*b->Control);
    const TCellPoint point = static_cast<THostCellGrid*>(b->Widget)->CellAt(at);
    col = keyboard ? cells.Col : point.Col;
    row = keyboard ? cells.Row : point.Row;
  } else if (auto* table = qobject_cast<QTableWidget*>(b->Widget)) {
    auto& grid = static_cast<TStringGridState&>(*b->Control);
    QModelIndex cell = keyboard ? table->currentIndex() : table->indexAt(table->viewport()->mapFromGlobal(event->globalPos()));
    grid.ContextCell = TBounds{};
    if (cell.isValid()) {
      col = cell.column() + grid.FixedCols;
      row = cell.row() + grid.FixedRows;
      const QRect rect = table->visualRect(cell);
      const QPoint topLeft = table->viewport()->mapTo(table, rect.topLeft());
      grid.ContextCell = TBounds{Unscaled(topLeft.x()), Unscaled(topLeft.y()), Unscaled(rect.width()), Unscaled(rect.height())};
    }
  }
  std::string menu;
  bool handled = false;
  Input([&] {
    TControlState& control = *b->Control;
    const bool hadHandler = m_presenter.HasHandler(name, TEventKind::ContextPopup);
    menu = keyboard ? m_presenter.ContextPopup(name, -1, -1, col, row)
                    : m_presenter.ContextPopup(name, Unscaled(at.x()), Unscaled(at.y()), col, row);
    handled = hadHandler || !control.PopupMenu.empty();
  });
  consumed = true;
  if (!menu.empty()) {
    ShowPopup(menu, keyboard ? b->Widget->mapToGlobal(QPoint(0, 0)) : event->globalPos());
  } else if (!handled && !m_dead) {
    // No one took it: the widget's own menu (the edit menu of a text field).
    QContextMenuEvent copy(event->reason(), widget->mapFromGlobal(event->globalPos()), event->globalPos(),
                           event->modifiers());
    m_forwarding = true;
    QCoreApplication::sendEvent(widget, &copy);
    m_forwarding = false;
  }
}
