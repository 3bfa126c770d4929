// TMainForm: the main window of TaviText over the document of the settings:
// the menus, the tool bar, the navigation bar with its page buttons, the
// pages of the six tables and the start page, and the document commands New,
// Open, Save, Import, Export, Send, Print and Exit.
//
// Pages: 0 input texts, 1 alarm texts, 2 output texts, 3 macro texts,
// 4 groups, 5 positions (6 the start page).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "tools/tavitext/tavitext_context.h"

namespace tavitext {

inline constexpr int kPageInputTexts = 0;
inline constexpr int kPageGroups = 4;
inline constexpr int kPagePositions = 5;
inline constexpr int kPageStart = 6;
inline constexpr int kNavigationPages = 6;

// The commands of a text page (0..3) that the edit actions run; the text
// pages fill them in.
struct TTextPageCommands {
  std::function<void()> Cut;
  std::function<void()> Copy;
  std::function<void()> Paste;
  std::function<void()> SelectAll;
  std::function<void()> UpdatePopup;
};

class TTextFrame;
class TGroupsFrame;
class TPositionsFrame;

class TMainForm : public TFormPresenter {
 public:
  explicit TMainForm(TTaviTextContext& context);
  ~TMainForm() override;

  TTextTableDocument& Document() { return m_context.Document; }
  TTaviTextContext& Context() { return m_context; }

  // The page of the first navigation button that is down, -1 when none is.
  int CurrentPage() const;
  void EnableSettings(bool on);
  void ShowSendDialog(bool all);
  void SetDefaultPositions();
  bool HasTextCode(const std::string& text) const;
  // The menu enabling of the text page shown; nothing on other pages.
  void UpdateEditActions();

  // The document commands.
  void New();
  void Open();
  void Save();
  void Import();
  void Export();
  // The print choice, then the print run of the chosen tables.
  void Print();

  // The list of a table kind 0..5 shows the document's list again; the
  // position list its entries' descriptions.
  void ShowTable(int tableKind);
  void RefreshPositions();

  // Options "&Change list size...": the size dialog, then the lists grown or
  // shrunk to the new sizes. Options "&Special texts...": the four texts in
  // their dialog.
  void ChangeListSize();
  void EditSpecialTexts();

  std::array<TTextPageCommands, 4> TextPages;
  // The text list page 0..3.
  TTextFrame& TextFrame(int page) const { return *m_frames.at(static_cast<size_t>(page)); }
  TGroupsFrame& GroupsFrame() const { return *m_groups; }
  TPositionsFrame& PositionsFrame() const { return *m_positions; }

  // The control names of the navigation buttons, the View items, the pages and
  // the lists, by page.
  static const std::array<const char*, kNavigationPages> kNavigationButtons;
  static const std::array<const char*, kNavigationPages> kViewItems;
  static const std::array<const char*, 7> kPages;
  static const std::array<const char*, kTableKinds> kLists;

 protected:
  void FormCreate() override;
  bool FormCloseQuery() override;

 private:
  void BuildControls();
  void BuildMenus();
  void BuildNavigationBar();
  void BuildStartPage();

  // "The settings have changed. ..." with Yes, No and Cancel.
  static int SaveQuestion();
  // Asks the save question when modified; false when the user cancelled.
  bool AskToSave();
  // Load or save through the progress dialog.
  void Transfer(bool load, bool registry, const std::string& fileName);
  // The page shown, with its View item checked.
  void ShowPage(int page);
  // The input text page shown, its list focused.
  void ShowInputPage();
  void SelectFirstEntries();
  void NavigationButtonClicked(int page);
  void ViewItemClicked(int page);
  bool WorkingCopyExists() const;
  // One side of the resize command: false when the user kept the lists.
  bool ResizeSide(int count, int& size, uint32_t question, int groupKind, std::initializer_list<int> textKinds);

  TTaviTextContext& m_context;
  std::array<std::unique_ptr<TTextFrame>, 4> m_frames;
  std::unique_ptr<TGroupsFrame> m_groups;
  std::unique_ptr<TPositionsFrame> m_positions;
};

}  // namespace tavitext
