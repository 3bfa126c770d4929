// What the interface dialogs with lists of their resources share: the client
// fields and the general group of the interface's own fields, the display of
// an item's enabled flag and of a resource's columns, the lists' focused and
// selected rows, the lists' mouse and key events, and the resource pages of a
// page control (the button rule, popup, activation and confirmed removal).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"

// The read-only client name and description at the top of the form.
void AddClientFields(TFormState& form, const char* nameEdit, const char* descriptionEdit);

// The group box with the read-only name, the description and the active box.
struct TGeneralGroupNames {
  const char* Group;
  const char* Caption;
  const char* NameEdit;
  const char* DescriptionEdit;
  const char* EnabledBox;
};
void AddGeneralGroup(TFormState& form, const TGeneralGroupNames& names);

class CKC0_SO_Interface;
// The top of a resource interface dialog, named after prefix ("B3_", "PI_"):
// the client fields <prefix>E_ClientName and <prefix>E_ClientDescription, then
// the general group TC_GB_GeneralParameters with <prefix>E_Name,
// <prefix>E_Description and <prefix>CB_Enabled.
void AddInterfaceHeader(TFormState& form, const std::string& prefix, const char* groupCaption);
// Fills it: the current I/O client (the interface's own for none) and the
// interface.
void ShowInterfaceHeader(TFormState& form, const std::string& prefix, const CKC0_SO_Interface& iface);

// The check mark and state picture of an item that shows an enabled object.
void ShowItemEnabled(TListItem& item, bool enabled);
// "X" for a set flag, empty for a clear one.
inline const char* FlagText(bool flag) { return flag ? "X" : ""; }

class TInputContact;
class TOutputContact;
class TRessource;
// A resource's item: the local id, then global id, name and description; the
// item carries the resource and shows its enabled flag.
void ShowResourceColumns(TListItem& item, TRessource& resource);
// A contact's item; an input adds the text of its operation type (empty for
// an unknown one) and its two reactions.
void ShowInputContact(TListItem& item, TInputContact& contact);
void ShowOutputContact(TListItem& item, TOutputContact& contact);

// The focused item, or none.
TListItem* FocusedItem(const TListViewState& list);
// In list order, taken before any of them goes.
std::vector<TListItem*> SelectedItems(const TListViewState& list);
// The focused row becomes selected too (the others keep their state).
void SelectFocused(TListViewState& list);

// The list takes the focus with its focused row selected and in view.
void FocusListOnFocusedItem(TFormState& form, const std::string& list);

// Each command may be empty (the event then does nothing).
struct TListCommands {
  std::function<void()> Add;
  std::function<void()> Edit;
  std::function<void()> Remove;
  std::function<void()> SelectionChanged;
  // The list takes the focus.
  std::function<void()> Entered;
};
// A click selects the focused row; a double click edits a selection, else
// adds; Insert adds, Delete removes, Enter is swallowed in key-down and edits a
// selection in key-press; a selection change and the focus report.
void BindListEvents(TFormPresenter& form, const std::string& list, TListCommands commands);

struct TResourcePage {
  std::string List;
  std::string RemoveButton;
  std::string EditButton;
  std::function<void()> Add;
  std::function<void()> Edit;
  std::function<void()> Remove;
  // Sets the enabled flag of the item's object; none: the item's TRessource.
  std::function<void(TListItem&, bool)> SetEnabled;
};

// The resource lists of an interface dialog, each on a page of its page
// control: the Remove and Edit buttons of each list are usable exactly while
// the list has the focus and a selection. Pages after the last list (the port
// page) have none.
class TResourcePages {
 public:
  // A page change focuses firstFocus, then the page's list.
  TResourcePages(TFormPresenter& form, std::string pageControl, std::string firstFocus);
  TResourcePages(const TResourcePages&) = delete;
  TResourcePages& operator=(const TResourcePages&) = delete;

  // The next page's list, with BindListEvents: its selection changes and focus
  // update the buttons.
  void AddPage(TResourcePage page);
  // The popup's entries act on the page's list (-1: the active page's): it
  // opens with the list's focused item selected and the four entries usable
  // only with a selection; Edit and Remove act as the page's buttons.
  void BindPopup(const std::string& menu, const std::string& edit, const std::string& remove,
                 const std::string& activate, const std::string& deactivate, int page = -1);
  // Binds the page control's change to PageChange.
  void BindPageChange();

  int PageCount() const { return static_cast<int>(m_pages.size()); }
  // The index of the active page when it holds a list, else -1.
  int ActivePage() const;
  TListViewState& List(int page) const;
  const TResourcePage& Page(int page) const { return m_pages.at(static_cast<size_t>(page)); }

  // The first focus, then the active page's list when it holds items, with its
  // focused item (or else its first item) selected; then the buttons.
  void PageChange();
  void UpdateButtons();
  // Every selected object of the page's list enabled or not, its item ticked
  // or cleared; then the list takes the focus.
  void SetSelectedEnabled(int page, bool enabled);
  // The focused item joins the selection and comes into view; the list takes
  // the focus; the buttons follow.
  void FocusList(int page);

  // The removal of the page's selected items, as many as were selected at the
  // start, each asked with question(item) (Yes, No, Cancel, Yes to all) until
  // Yes to all. After a Yes, check(item) (when given) answers in its place.
  // Yes and Yes to all hand the item to remove(item), which takes its object
  // out, and delete it; No keeps it; Cancel stops. Then FocusList.
  void RemoveSelected(int page, const std::function<std::string(TListItem&)>& question,
                      const std::function<int(TListItem&)>& check, const std::function<void(TListItem&)>& remove);

 private:
  TFormPresenter& m_form;
  std::string m_pageControl;
  std::string m_firstFocus;
  std::vector<TResourcePage> m_pages;
};
