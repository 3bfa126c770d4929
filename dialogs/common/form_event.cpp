/*
 * Turns an event kind into the spelling of its enumerator, for use in text. A new TEventKind needs
 * its own case here, or it falls through to the general word at the end.
 */
#include "dialogs/common/form_event.h"

const char* EventKindName(TEventKind kind) {
  switch (kind) {
    case TEventKind::Click: return "Click";
    case TEventKind::DoubleClick: return "DoubleClick";
    case TEventKind::Change: return "Change";
    case TEventKind::Enter: return "Enter";
    case TEventKind::Exit: return "Exit";
    case TEventKind::SelectItem: return "SelectItem";
    case TEventKind::ColumnClick: return "ColumnClick";
    case TEventKind::ContextPopup: return "ContextPopup";
    case TEventKind::Popup: return "Popup";
    case TEventKind::KeyDown: return "KeyDown";
    case TEventKind::KeyPress: return "KeyPress";
    case TEventKind::KeyUp: return "KeyUp";
    case TEventKind::SelectCell: return "SelectCell";
    case TEventKind::LeaveCell: return "LeaveCell";
    case TEventKind::PickList: return "PickList";
    case TEventKind::Timer: return "Timer";
    case TEventKind::Execute: return "Execute";
    case TEventKind::MouseDown: return "MouseDown";
    case TEventKind::MouseUp: return "MouseUp";
    case TEventKind::Edited: return "Edited";
    case TEventKind::Editing: return "Editing";
    case TEventKind::StartDrag: return "StartDrag";
    case TEventKind::EndDrag: return "EndDrag";
    case TEventKind::MouseMove: return "MouseMove";
    case TEventKind::DragOver: return "DragOver";
    case TEventKind::DragDrop: return "DragDrop";
    case TEventKind::Resize: return "Resize";
  }
  // Reached for a value outside the listed cases, such as a number cast to TEventKind. Because the
  // switch has no default label, compilers can warn about an enumerator without a case.
  return "event";
}
