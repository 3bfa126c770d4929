#include "dialogs/common/host/host_focus.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Whether the X window lies inside the other one (a window manager's frame
// around it).
bool XInside(xcb_connection_t* connection, xcb_window_t window, xcb_window_t outer) {
  for (int depth = 0; window != XCB_NONE && depth < 16; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) return false;
    const xcb_window_t parent = tree->parent;
    const xcb_window_t root = tree->root;
    std::free(tree);
    if (parent == outer) return true;
    if (parent == root) return false;
    window = parent;
  }
  return false;
}

// Where the X server's keyboard focus is, seen from a window of the program:
// nowhere (none, the pointer's root, a root window), on that window or a
// window manager's frame around it, on another shown window of the program,
// or on a window of another client (another program's, or a frame the window
// manager is taking down).
enum class TXFocus { Nowhere, Itself, Ours, Elsewhere };

std::optional<TXFocus> XFocusFrom(WId window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  if (!reply) return std::nullopt;
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return TXFocus::Nowhere;
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens))
    if (screens.data->root == focus) return TXFocus::Nowhere;
  if (window != 0 && (focus == window || XInside(connection, static_cast<xcb_window_t>(window), focus)))
    return TXFocus::Itself;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->internalWinId() != 0 &&
        (top->internalWinId() == focus || XInside(connection, static_cast<xcb_window_t>(top->internalWinId()), focus)))
      return TXFocus::Ours;
  return TXFocus::Elsewhere;
}

// Activates the window. On an X server the request carries the time of the
// last event the program saw, which the server ignores after a window
// manager moved the focus at the current time (twm does): while the focus is
// still nowhere, it is set at the current time, as a window manager sets it.
void Activate(QWindow& window) {
  window.requestActivate();
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || XFocusFrom(window.winId()) != TXFocus::Nowhere) return;
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
  xcb_flush(connection);
}

// Windows that hand the focus on: dialogs and main windows, not menus, tool
// tips or the lists of combo boxes.
bool HandsFocusOn(const QWidget& window) {
  switch (window.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return false;
    default: return window.isWindow();
  }
}

// Every window of the application that hands the focus on watches this one
// filter: it keeps the order in which the windows were last active, and when
// the active one hides it activates the window below it. For a moment after,
// until the user presses a key or a button, it watches the X server's focus:
// a window manager that takes down the window's frame may hold the focus on
// the frame and then send it to the root window (twm does); the window below
// takes it then.
class TFocusKeeper : public QObject {
 public:
  explicit TFocusKeeper(QObject* parent) : QObject(parent) {
    m_watch.setInterval(kWatchStepMs);
    connect(&m_watch, &QTimer::timeout, this, [this] { WatchStep(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress) StopWatching();
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !HandsFocusOn(*widget)) return false;
    if (type == QEvent::WindowActivate) {
      Remember(widget);
    } else if (type == QEvent::Hide && !event->spontaneous()) {
      HandOn(widget);
    }
    return false;
  }

 private:
  void Remember(QWidget* window) {
    std::erase_if(m_active, [window](const QPointer<QWidget>& w) { return !w || w == window; });
    m_active.emplace_back(window);
  }

  static bool Takes(const QWidget* window, const QWidget* hidden) {
    return window && window != hidden && window->isVisible() && HandsFocusOn(*window) &&
           window->windowHandle() != nullptr;
  }

  // The window a window belongs to when its transient parent is no widget's
  // (a library's window): a foreign wrapper of a window of this program
  // stands for that window.
  static QWindow* OwnerOf(QWindow* parent, const QWidget* hidden) {
    if (!parent) return nullptr;
    if (parent->type() == Qt::ForeignWindow)
      for (QWindow* own : QGuiApplication::topLevelWindows())
        if (own != parent && own->type() != Qt::ForeignWindow && own->handle() && own->winId() == parent->winId()) {
          parent = own;
          break;
        }
    if (parent == hidden->windowHandle()) return nullptr;
    return parent->isVisible() || parent->type() == Qt::ForeignWindow ? parent : nullptr;
  }

  // The window below the hidden one: the modal window beneath it, else the
  // one that opened it, else the one active last, else any shown window.
  QWindow* Below(const QWidget* hidden) const {
    if (QWidget* modal = QApplication::activeModalWidget(); Takes(modal, hidden)) return modal->windowHandle();
    if (QWidget* parent = hidden->parentWidget(); parent && Takes(parent->window(), hidden))
      return parent->window()->windowHandle();
    if (const QWindow* handle = hidden->windowHandle())
      if (QWindow* owner = OwnerOf(handle->transientParent(), hidden)) return owner;
    for (auto it = m_active.rbegin(); it != m_active.rend(); ++it)
      if (Takes(it->data(), hidden)) return it->data()->windowHandle();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (Takes(top, hidden)) return top->windowHandle();
    return nullptr;
  }

  void HandOn(QWidget* hidden) {
    QWindow* below = Below(hidden);
    const std::optional<TXFocus> focus = XFocusFrom(hidden->internalWinId());
    if (!focus) {
      // No X server: the program's active window tells.
      const QWidget* active = QApplication::activeWindow();
      if (below && (!active || active == hidden || !active->isVisible())) below->requestActivate();
      return;
    }
    if (*focus == TXFocus::Ours || !below) return;
    // A window of ours takes its last focused control again as it becomes active.
    if (*focus == TXFocus::Nowhere || *focus == TXFocus::Itself) Activate(*below);
    m_handedTo = below;
    m_watchSteps = kWatchSteps;
    m_watch.start();
  }

  void WatchStep() {
    if (!m_handedTo || !m_handedTo->isVisible() || --m_watchSteps <= 0) {
      StopWatching();
      return;
    }
    const std::optional<TXFocus> focus = XFocusFrom(m_handedTo->winId());
    if (focus == TXFocus::Nowhere) Activate(*m_handedTo);
    // Another window of the program took the keyboard: it hands it on itself.
    if (focus == TXFocus::Ours) StopWatching();
  }

  void StopWatching() {
    m_watch.stop();
    m_handedTo.clear();
  }

  static constexpr int kWatchStepMs = 50;
  static constexpr int kWatchSteps = 20;  // a second
  std::vector<QPointer<QWidget>> m_active;  // the last active at the end
  QPointer<QWindow> m_handedTo;             // the window handed the keyboard, watched
  QTimer m_watch;
  int m_watchSteps = 0;
};

constexpr char kKeeperProperty[] = "halcyraFocusKeeper";

}  // namespace

void KeepFocusInTheProgram() {
  // Once per application, whichever copy of the host (a dialog library's
  // own) comes first.
  if (!qApp || qApp->property(kKeeperProperty).toBool()) return;
  qApp->setProperty(kKeeperProperty, true);
  qApp->installEventFilter(new TFocusKeeper(qApp));
}
