// TTaviListView0: a panel that forms place on themselves, showing an ordered
// list of entries with buttons, a popup menu and keys to add, edit, remove and
// reorder them, and dragging to reorder them. TListFrameModel is its logic: an
// adapter (TaviListView0_Interface) says what the entries are.
//
// A form embeds a frame by name where it comes in the tab order of its
// constructor, holding it in a std::optional member:
//   m_startBy.emplace(*this, "StartByLV", "GroupBoxStartBy");
// which adds the panel "StartByLV" to the container and its controls named
// "StartByLV.ListView", "StartByLV.ButtonAdd", ... (the frame binds their
// handlers on the form). On activation the form calls AttachInterface with an
// adapter over the edited object's list, on OK StoreItems with an adapter over
// the list that receives the entries, on Cancel ClearItems; EnableList and
// DisableList follow the controls that make the list meaningful, and
// SetLogicalRessource adds the line above the list. MouseDown, DragOver,
// DragDrop and Resize take the list's mouse presses, drags and the panel's
// new size; the frame binds them to the list's and the panel's events of the
// same names, which the host reports.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/command_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/form_event.h"
#include "dialogs/common/form_types.h"
#include "dialogs/common/list_view_state.h"
#include "setup/shared/list_view0_interface.h"

class TFormPresenter;
class TFormState;

// The frame's controls in the owner's form.
struct TTaviListView0 {
  static constexpr int kMinWidth = 160;
  static constexpr int kMinHeight = 150;
  // What the logical-resource line takes from the top of the list.
  static constexpr int kResourceLine = 32;

  // Adds the panel `name` to parent and its controls "<name>.<control>".
  TTaviListView0(TFormState& form, const std::string& name, const std::string& parent);
  static std::string ControlName(std::string_view frame, std::string_view control);

  TPanelState* Frame;
  TListViewState* ListView;
  TButtonState* ButtonAdd;
  TButtonState* ButtonEdit;
  TButtonState* ButtonRemove;
  TButtonState* BitBtnUp;
  TButtonState* BitBtnDown;
  TSpeedButtonState* lrEditButton;
  TEditState* lrEditField;
  TSpeedButtonState* lrDeleteButton;
  TPopupMenuState* PopupMenu0;
  TActionState* Action_Add;
  TActionState* Action_Edit;
  TActionState* Action_Del;
  TActionState* Action_Up;
  TActionState* Action_Down;
};

// Where an item of the list lies while a drag passes over it: its top and the
// next item's top in the list's client area, and that area's height.
struct TDragRow {
  int ItemTop = 0;
  int RowHeight = 0;
  int ClientHeight = 0;
};

class TListFrameModel {
 public:
  TListFrameModel(TFormPresenter& owner, const std::string& name, const std::string& parent);
  // Releases what the items still hold through the adapter, then destroys it.
  ~TListFrameModel();
  TListFrameModel(const TListFrameModel&) = delete;
  TListFrameModel& operator=(const TListFrameModel&) = delete;

  // Clears the list, takes the adapter (none: an empty list), lets it fill the
  // list and selects the first item.
  void AttachInterface(std::unique_ptr<TaviListView0_Interface> adapter);
  // Destroys the attached adapter without releasing anything, hands every item
  // in list order to the new one (first true for the first; an empty list: one
  // call without an item), then clears the list.
  void StoreItems(std::unique_ptr<TaviListView0_Interface> adapter);
  // Releases every item through the adapter, deletes the items and destroys the adapter.
  void ClearItems();
  void EnableList();
  void DisableList();
  // Shows the logical-resource line for the resource (not owned) above the list.
  void SetLogicalRessource(CAbsLogicalRessource* resource);
  void UpdateLogicalRessourceField();
  // Edit and Remove by the selection, Move up and down by the selected item's place.
  void UpdateActions();

  void Action_AddExecute();
  void Action_EditExecute();
  void Action_DelExecute();
  void Action_UpExecute();
  void Action_DownExecute();

  // The host's reports of the list. MouseDown: index of the item pressed (-1
  // none); answers whether a drag of the list waits for the drag threshold.
  bool MouseDown(TMouseButton button, int index);
  // A drag over the item at index (-1 none); answers whether the drop is
  // taken, and asks the list to scroll as the position needs.
  bool DragOver(bool ownSource, int index, const TDragRow& row);
  // A drop onto the item at index: the selected item moves there.
  void DragDrop(bool ownSource, int index);
  // The panel's new size: the list follows its four sides, the buttons lie
  // below it in one row.
  void Resize(int width, int height);

  TTaviListView0& Controls() { return m_controls; }
  TListViewState& ListView() { return *m_controls.ListView; }
  TaviListView0_Interface* Interface() const { return m_interface.get(); }
  CAbsLogicalRessource* LogicalRessource() const { return m_logicalRessource; }
  bool SuppressDrag() const { return m_suppressDrag; }
  const std::string& Name() const { return m_controls.Frame->Name; }

 private:
  void Bind();
  void ListKeyDown(TFormEvent& event);
  void ListDoubleClick();
  void LayOutButtons();
  // Inserts a copy of the item (caption and data) at index.
  TListItem& CopyItem(const TListItem& item, int index);

  TFormPresenter& m_owner;
  TTaviListView0 m_controls;
  std::unique_ptr<TaviListView0_Interface> m_interface;
  bool m_suppressDrag = false;
  CAbsLogicalRessource* m_logicalRessource = nullptr;
};
