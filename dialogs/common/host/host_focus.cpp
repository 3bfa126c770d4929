#include "dialogs/common/host/host_focus.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Whether the keyboard went with the hidden window: on an X server, the
// server's focus is nowhere (none, the pointer's root, a root window) or
// still on that window; elsewhere the program's active window is that one or
// none. (Another program's window or another window of this one keeps it.)
bool FocusLeftWith(const QWidget& hidden) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (reply) {
      const xcb_window_t focus = reply->focus;
      std::free(reply);
      if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == hidden.internalWinId()) return true;
      for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens))
        if (screens.data->root == focus) return true;
      return false;
    }
  }
  const QWidget* active = QApplication::activeWindow();
  return !active || active == &hidden || !active->isVisible();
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
// the active one hides it activates the window below it.
class TFocusKeeper : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !HandsFocusOn(*widget)) return false;
    if (event->type() == QEvent::WindowActivate) {
      Remember(widget);
    } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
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
    if (!FocusLeftWith(*hidden)) return;
    // A window of ours takes its last focused control again as it becomes active.
    if (QWindow* below = Below(hidden)) below->requestActivate();
  }

  std::vector<QPointer<QWidget>> m_active;  // the last active at the end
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
