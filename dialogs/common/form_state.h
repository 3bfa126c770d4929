// TFormState: the plain model of one form: its own settings and its controls in
// tab order, each found by its control name. The presenter changes it; the Qt
// host shows it and copies the user's input back into it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/cell_grid_state.h"
#include "dialogs/common/command_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/list_view_state.h"
#include "dialogs/common/outlook_bar_state.h"
#include "dialogs/common/paint_box_state.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/common/tree_view_state.h"

enum class TBorderStyle : uint8_t { Dialog, Single, Sizeable, None };
enum class TFormPosition : uint8_t { Default, ScreenCenter, OwnerCenter };
// The buttons of the title bar (bits of TFormState::BorderIcons); a sizeable
// form also has the minimise and maximise buttons.
enum TBorderIcon : uint32_t {
  BorderIconSystemMenu = 1u << 0,  // the system menu and the close button
  BorderIconMinimize = 1u << 1,
};

// A popup menu the presenter opens itself, at (X, Y) in the control.
struct TPopupRequest {
  std::string Menu;
  std::string Control;
  int X = 0;
  int Y = 0;
};

class TFormState {
 public:
  explicit TFormState(std::string name) : m_name(std::move(name)) {}
  TFormState(const TFormState&) = delete;
  TFormState& operator=(const TFormState&) = delete;

  const std::string& Name() const { return m_name; }

  std::string Caption;
  TBorderStyle Border = TBorderStyle::Dialog;
  uint32_t BorderIcons = BorderIconSystemMenu;  // none: the user cannot close the window
  TFormPosition Position = TFormPosition::OwnerCenter;
  bool KeyPreview = false;  // the form's key handlers ("" as control name) see every key first
  // Shown modeless, the program's other windows take no input until it hides.
  bool BlocksOtherWindows = false;
  int ClientWidth = 0;      // minimum size of the client area; 0 leaves it to the layout
  int ClientHeight = 0;
  // Not 0: the user may shrink the window down to this client size; ClientWidth
  // and ClientHeight are then the size it opens with.
  int MinClientWidth = 0;
  int MinClientHeight = 0;
  TLayout Layout = TLayout::Rows;
  std::string DefaultButton;  // Enter clicks it (unless a button has the focus)
  std::string CancelButton;   // Escape clicks it
  std::string ActiveControl;  // the control with the focus
  int ModalResult = 0;        // not 0 ends a modal showing (ModalResult namespace)
  // A program's main window: a normal top-level window with minimise and
  // maximise buttons, which the user sizes freely above ClientWidth and
  // ClientHeight; Width and Height, when not 0, are its client size at the
  // first showing.
  bool MainWindow = false;
  int Width = 0;
  int Height = 0;
  int HintHidePause = 0;  // milliseconds a tool tip stays up; 0 the style's time
  // The control being dragged (TFormPresenter::BeginDrag); empty when none is.
  std::string DragSource;
  // Set by TFormPresenter::OpenPopup; the host opens the menu after the input
  // call and clears it.
  std::optional<TPopupRequest> PopupRequest;

  // Adds a control at the end of the tab order; a name may be used once.
  template <class T>
  T& Add(std::string name, std::string parent = {}) {
    auto control = std::make_unique<T>(std::move(name));
    control->Parent = std::move(parent);
    T& added = *control;
    Insert(std::move(control));
    return added;
  }
  // The control of that name and kind; throws std::out_of_range naming the
  // control when there is none or it is of another kind.
  template <class T>
  T& Get(std::string_view name) {
    TControlState& control = Control(name);
    if (control.Kind != T::kKind) throw WrongKind(control, T::kKind);
    return static_cast<T&>(control);
  }
  template <class T>
  const T& Get(std::string_view name) const {
    return const_cast<TFormState*>(this)->Get<T>(name);
  }
  // None when there is no such control or it is of another kind.
  template <class T>
  T* Find(std::string_view name) {
    TControlState* control = FindControl(name);
    return control && control->Kind == T::kKind ? static_cast<T*>(control) : nullptr;
  }
  TControlState* FindControl(std::string_view name) const;
  TControlState& Control(std::string_view name) const;

  // Every control in tab order.
  const std::vector<std::unique_ptr<TControlState>>& Controls() const { return m_controls; }
  // The controls whose Parent is the name ("" for the form's own), in tab order.
  std::vector<TControlState*> Children(std::string_view parent) const;

  // Checks the radio button and clears the others of its container.
  void CheckRadio(std::string_view name);
  // Whether the user can reach the control: it and its containers are visible
  // and enabled.
  bool IsUsable(std::string_view name) const;

  // Who hears the selection changes of the form's list views, those added
  // before and after (the form's presenter).
  void SetListSelectionObserver(IListSelectionObserver* observer);

 private:
  void Insert(std::unique_ptr<TControlState> control);
  static std::out_of_range WrongKind(const TControlState& control, TControlKind wanted);

  std::string m_name;
  std::vector<std::unique_ptr<TControlState>> m_controls;
  std::map<std::string, TControlState*, std::less<>> m_byName;
  IListSelectionObserver* m_listObserver = nullptr;
};
