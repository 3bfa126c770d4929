// THostWindow: the Qt window of one form, built once from its TFormState: every
// control becomes its widget (objectName = the control name), placed in its
// container's rows, side by side or at its own position. User input reaches
// the presenter through its input calls: before each call the widgets' values
// are copied into the form state (Pull), after it the form state is copied to
// the widgets (Push), and the window closes when the form did.
//
// Only the host's sources and Qt tests include this header.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/common/form_presenter.h"

class QAction;
class QGridLayout;
class QLayout;
class QMenu;
class QModelIndex;
class QRadioButton;
class QTableWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
struct TTreeNode;

class THostWindow : public QDialog {
 public:
  explicit THostWindow(TFormPresenter& presenter, QWidget* parent = nullptr);
  ~THostWindow() override;

  TFormPresenter& Presenter() const { return m_presenter; }
  TFormState& Form() const { return m_presenter.Form(); }

  // The form's design pixels on the host: positions, sizes and widths of the
  // model times the window's design scale (DesignScale of its font), and back.
  double Scale() const { return m_scale; }
  int Scaled(int designPixels) const;
  int Unscaled(int hostPixels) const;
  // The control's Bounds size on the host.
  QSize ScaledSize(const TControlState& control) const;

  // The widget of a control; none for actions, timers and menus.
  QWidget* ControlWidget(std::string_view name) const;
  // The Qt action of an action, and the one a menu item or tool button shows:
  // its action's while it looks like that action, else one of its own.
  QAction* ControlAction(std::string_view name) const;
  QTimer* ControlTimer(std::string_view name) const;
  // The control that a widget (or a widget inside it) shows; "" for none.
  std::string ControlOf(const QWidget* widget) const;

  // Model to widgets, widgets to model.
  void Push();
  void Pull();
  // Push, and the window hidden when the form closed outside its own input
  // (another form's handler closed it).
  void PushAndFollowClose();
  // Runs one input call of the presenter between a pull and a push, shows an
  // escaped exception in an error box, and hides the window when the form closed.
  void Input(const std::function<void()>& call);
  // Starts a showing of the form and shows the window (non-modal), or runs it
  // modally and answers the modal result.
  void Open();
  int RunModal();

  // Copies the state of every live host window to its widgets (before a
  // nested modal loop, so no stale widget is read back later).
  static void PushAll();

  // The text the user is editing in a grid cell, or the cell's text.
  QString GridEditText(const std::string& grid) const;
  // The grid's editor asks for its pick list; the presenter fills it.
  QStringList GridPickList(const std::string& grid, int col, int row);
  // The user moves a grid's current cell; false when the presenter refused.
  bool GridMoving(const std::string& grid, const QModelIndex& from, const QModelIndex& to);
  void GridEditorOpened(const std::string& grid, QWidget* editor);
  void GridEditorClosed(const std::string& grid, QWidget* editor);
  // The in-place editor of a list item's caption: whether the presenter lets
  // the user edit the item, the editor opened, its text accepted, the editor
  // gone (the presenter hears of the end once the editor has closed).
  bool ListEditorOpening(const std::string& list, int index);
  void ListEditorOpened(const std::string& list, QWidget* editor);
  void ListEditorAccepted(const std::string& list, QWidget* editor, const QString& text);
  void ListEditorClosed(const std::string& list, QWidget* editor);
  // The same for a tree view's node.
  bool TreeEditorOpening(const std::string& tree, TTreeNode* node);
  bool IsPushing() const { return m_pushing; }
  TFormPresenter& Presenter() { return m_presenter; }

  // The enabled commands of the window that share a short cut (actions and
  // menu items with keys, the menu bar's mnemonics), each pair named with its
  // keys; empty when every short cut is the window's once.
  std::string AmbiguousShortCuts() const;
  // Whether HostWindowOf refuses a window with ambiguous short cuts: in debug
  // builds, and wherever HALCYRA_CHECK_SHORTCUTS is set (the Qt checks).
  static bool ChecksShortCuts();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  // While the form drags a control the window holds the mouse.
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct TBinding {
    TControlState* Control = nullptr;
    QWidget* Widget = nullptr;
    QAction* Action = nullptr;
    QTimer* Timer = nullptr;
    // A menu item or tool button: its action's Qt action (none without one),
    // its own, and the menu, menu bar or tool bar that holds it.
    QAction* Shared = nullptr;
    QAction* Own = nullptr;
    QWidget* Container = nullptr;
    QIcon ToolIcon;  // a tool button's own picture over its action's, and which it is
    TStandardIcon ToolIconKind = TStandardIcon::None;
    // What was copied last of the properties that the widget keeps in other forms.
    TColour TextColour = TColour::Default;
    TColour Colour = TColour::Default;
    bool Bold = false;
    int FontHeight = 0;
    std::vector<int> Widths;
    std::vector<std::string> Items;
  };

  void Build();
  // The layout of a container ("" the form).
  TLayout LayoutOf(std::string_view container) const;
  // Where a child of a container with TLayout::Absolute goes: its Bounds
  // scaled, the widget's own size where they give none, and never less than
  // the widget's minimum size hint (grown to the right, or to the left for a
  // right-aligned label, and about its middle downwards).
  QRect AbsoluteGeometry(const TControlState& control, const QWidget* widget) const;
  void Populate(QWidget* container, const std::string& parent, TLayout layout);
  void LayOutRows(QWidget* container, const std::vector<std::pair<TControlState*, QWidget*>>& children);
  QWidget* CreateWidget(TControlState& control, QWidget* parent);
  QWidget* CreateListView(TControlState& control, QWidget* parent);
  QWidget* CreateTreeView(TControlState& control, QWidget* parent);
  QWidget* CreateGrid(TControlState& control, QWidget* parent);
  QWidget* CreateRadioGroup(TControlState& control, QWidget* parent);
  QWidget* CreateOutlookBar(TControlState& control, QWidget* parent);
  void PushOutlookBar(TBinding& binding);
  // The commands (host_menus.cpp): a Qt action per action of the form, the
  // main menu, tool bars and pop-up menus whose entries show them.
  void CreateAction(TControlState& control);
  void BuildMainMenu(QLayout* layout);
  QWidget* CreateToolBar(TControlState& control, QWidget* parent);
  void BuildMenuItems(QMenu* menu, const std::string& parent);
  // An entry of a menu or tool bar, with its own Qt action and its action's.
  TBinding& BindEntry(TControlState& entry, QAction* own, QWidget* container);
  // The entries of a pop-up menu, made for one showing.
  void FillPopup(QMenu* menu, const std::string& parent);
  // The item that holds the menu's items gets its Click as the menu opens.
  void ClickWhenOpening(QMenu* menu, const std::string& item);
  void ShowPopup(const std::string& menu, const QPoint& globalPosition);
  // Whether the entry shows its action's Qt action: it looks like the action
  // and has no click of its own.
  bool ShowsItsAction(const TControlState& entry, const TActionState& action) const;
  // The menus and tool bars hold the Qt actions of their visible entries, in
  // the model's order; tool buttons show their own pictures and hints.
  void PushEntries();
  void PushToolButton(TBinding& binding);
  TBinding& Bind(TControlState& control, QWidget* widget, QAction* action = nullptr);
  TBinding* Find(std::string_view name);
  const TBinding* Find(std::string_view name) const;

  void PushControl(TBinding& binding);
  // What is particular to the control's kind.
  void PushKind(TBinding& binding);
  void PullControl(TBinding& binding);
  void PushCommon(TBinding& binding);
  void PushBounds(TBinding& binding);
  // The form's client size, when the presenter changed it: the window takes it
  // (at least what its layout needs).
  void PushClientSize();
  // The client area's minimum: the form's MinClientWidth/MinClientHeight, else its client size.
  void KeepClientMinimum();
  // Every layout of the window computed afresh from its controls' present hints.
  void RefreshLayouts();
  int MenuHeight() const;
  // The window at least as large as its layout needs now that the controls
  // show their captions and contents, so that none is squeezed; with
  // startSize, at the form's start size (Width/Height, else its client size).
  void FitToLayout(bool startSize);
  void PushAction(TBinding& binding);
  void PushListView(TBinding& binding);
  // Opens the editor of the caption the presenter asked to edit.
  void OpenListEditor(TBinding& binding);
  void PullListView(TBinding& binding);
  void PushTreeView(TBinding& binding);
  void OpenTreeEditor(TBinding& binding);
  void PullTreeView(TBinding& binding);
  void PushGrid(TBinding& binding);
  void PullGrid(TBinding& binding);
  void PushRadioGroup(TBinding& binding);
  void PushFocus();

  void KeyEvent(QWidget* widget, QKeyEvent* event, bool& consumed);
  void ContextEvent(QWidget* widget, QContextMenuEvent* event, bool& consumed);
  void FollowClose();
  void CenterOnScreen();
  void ShowError(const QString& text);
  // The user dragged a splitter's handle or the splitter got a new size: its
  // Change follows from the event loop.
  void PaneSizesChanged(const std::string& splitter);
  // A panel ("" the window) with a Resize handler got a new size: its Resize
  // follows from the event loop.
  void PanelResized(const std::string& panel);
  // The presenter's popup request, opened from the event loop.
  void PushPopupRequest();
  // Takes or releases the mouse as the form's drag begins or ends.
  void PushDrag();
  // The pointer of a drag at the global point: DragOver of the topmost
  // control under it that has a DragOver handler.
  void DragMoved(const QPoint& global);
  void FinishDrag();

  TFormPresenter& m_presenter;
  std::vector<std::unique_ptr<TBinding>> m_bindings;  // tab order
  std::map<std::string, TBinding*, std::less<>> m_byName;
  std::map<const QWidget*, TBinding*> m_byWidget;
  std::vector<std::pair<QWidget*, std::vector<TBinding*>>> m_entryLists;  // menus and tool bars
  std::map<std::string, QPointer<QWidget>, std::less<>> m_gridEditors;
  struct TListEditor {
    QPointer<QWidget> Editor;
    bool Accepted = false;
    QString Text;
  };
  std::map<std::string, TListEditor, std::less<>> m_listEditors;
  std::set<std::string> m_paneChanges;  // splitters whose Change is on its way
  std::set<std::string> m_resizes;      // panels whose Resize is on its way
  bool m_pushing = false;
  bool m_dead = false;
  bool m_forwarding = false;  // a context event handed on to the widget's own menu
  std::string m_labelPressed;  // the label whose MouseDown heard the button go down
  bool m_dragging = false;     // the window holds the mouse for the form's drag
  bool m_dragHeld = false;     // the drag began with a mouse button held: its release ends it
  std::string m_pushedFocus;  // the control the widgets' focus is known to be on
  int m_pushedClientWidth = 0;
  int m_pushedClientHeight = 0;
  double m_scale = 1.0;
  QWidget* m_content = nullptr;  // the client area below the menu bar
};

// The host window of the form, made on first use; it lives as the form's view.
THostWindow& HostWindowOf(TFormPresenter& form);
// A radio button of the host (of a radio group's items).
QRadioButton* NewRadioButton(const QString& caption, QWidget* parent);
