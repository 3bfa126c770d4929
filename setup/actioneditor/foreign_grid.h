// The two-column parameter grids of the action editor for the actions of the
// two foreign products: a header row, the alias row, then one row per
// parameter of the catalogue's action info. Accepted cells go straight into
// the catalogue's action info; a refused text shows an error box and keeps
// the cell. One class template, instantiated per product from a traits record.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/mrv_catalogue.h"
#include "setup/actioneditor/plx_catalogue.h"

class CServerSetupObject;

// Process-wide editor state per product, for every use of the dialog (the
// alias texts live with the module, action_editor.h).
MrvPLC::TPlcActionInfo*& CurrentMirraneAction();
PlxPLC::TPlxPlcActionInfo*& CurrentPlavikAction();

// A refused cell text: the message of the error box.
class TGridRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for a refused text and the allowed texts (none: only the first part).
std::string RefusalMessage(const std::u16string& text, const std::vector<std::u16string>& allowed);

struct TCodeRange {
  int32_t First;
  int32_t Last;
};

struct TMirraneGridTraits {
  using ActionInfo = MrvPLC::TPlcActionInfo;
  using Variant = MrvPLC::TPlcParameterVariant;
  using EnumTable = MrvPLC::TPlcEnumValuesInfo;
  using Conversion = MrvPLC::TPlcConversionException;
  static constexpr const char* Grid = "VlMirraneParameters";
  static constexpr const char* Panel = "panMirrane";
  static constexpr const char* Menu = "EnumValueMirraneMenu";
  static constexpr const char* DefaultItem = "DefaultMirrane1";
  static constexpr const char* SeparatorItem = "NMirrane1";
  static constexpr int32_t Base = 4096;
  static constexpr uint32_t AliasCaption = 50004;
  static const std::vector<TCodeRange>& NameCodes();
  static std::string& Alias() { return MirraneAlias(); }
  static ActionInfo*& Current() { return CurrentMirraneAction(); }
  static ActionInfo* Find(int32_t code);
  static const EnumTable* Enums() { return MrvPLC::MrvEnumValues(); }
  static bool OffersNames(const Variant& value);
  static std::vector<std::string> Aliases(const CServerSetupObject& setup);
};

struct TPlavikGridTraits {
  using ActionInfo = PlxPLC::TPlxPlcActionInfo;
  using Variant = PlxPLC::TPlxPlcParameterVariant;
  using EnumTable = PlxPLC::TPlxPlcEnumValuesInfo;
  using Conversion = PlxPLC::TPlxPlcConversionException;
  static constexpr const char* Grid = "VlPlavikParameters";
  static constexpr const char* Panel = "panPlavik";
  static constexpr const char* Menu = "EnumValuePlavikMenu";
  static constexpr const char* DefaultItem = "DefaultPlavik1";
  static constexpr const char* SeparatorItem = "NPlavik1";
  static constexpr int32_t Base = 8192;
  static constexpr uint32_t AliasCaption = 50012;
  static const std::vector<TCodeRange>& NameCodes();
  static std::string& Alias() { return PlavikAlias(); }
  static ActionInfo*& Current() { return CurrentPlavikAction(); }
  static ActionInfo* Find(int32_t code);
  static const EnumTable* Enums() { return PlxPLC::PlxEnumValues(); }
  static bool OffersNames(const Variant& value);
  static std::vector<std::string> Aliases(const CServerSetupObject& setup);
};

// How many type codes a range list holds.
int32_t CodeCount(const std::vector<TCodeRange>& ranges);
bool InCodes(const std::vector<TCodeRange>& ranges, int32_t code);

inline constexpr int kGridFirstColWidth = 150;
inline constexpr int kGridSecondColWidth = 252;
inline constexpr int kGridRowHeight = 18;
inline constexpr int kGridLineWidth = 1;
// The keyboard's menu opens this far right of the value cell's left edge.
inline constexpr int kKeyboardMenuOffset = 30;

template <class Traits>
class TForeignGridPresenter {
 public:
  using ActionInfo = typename Traits::ActionInfo;
  using EnumTable = typename Traits::EnumTable;
  using Finder = std::function<ActionInfo*(int32_t)>;
  using SetupSource = std::function<CServerSetupObject*()>;

  // Adds the panel, the grid and the menu to the dialog's form inside parent
  // and binds the grid's and the menu's events.
  TForeignGridPresenter(TFormPresenter& dialog, const std::string& parent, int left, int top,
                        std::string descriptionField, SetupSource setup);

  // The catalogue the grid reads (none: the process-wide objects).
  void SetCatalogue(Finder find, const EnumTable* enums) {
    m_find = std::move(find);
    m_enums = enums;
  }

  TStringGridState& Grid() { return m_dialog.Form().template Get<TStringGridState>(Traits::Grid); }
  TPanelState& Panel() { return m_dialog.Form().template Get<TPanelState>(Traits::Panel); }
  // The captions of the menu's items as it opens, fixed items first.
  std::vector<std::string> MenuCaptions();

  // False when a refused text stopped the clear.
  bool ClearParameterGrid();
  void FillParameterGrid(int32_t code);
  // Throws TGridRefusal.
  void CommitParameterRow(int row, bool keepText);
  // The dialog's activation: the alias text into its cell, column 1 current.
  void Activate();
  // Shows (or hides) the panel with the grid.
  void SetVisible(bool visible);

 private:
  void SelectCell(TFormEvent& e);
  void Exit();
  void ContextPopup(TFormEvent& e);
  void MenuClick(size_t index);
  void ShowRefusal(const TGridRefusal& refusal);
  void SetBuiltItems(const std::vector<std::string>& captions);
  const EnumTable* Enums() const { return m_enums != nullptr ? m_enums : Traits::Enums(); }
  ActionInfo* Find(int32_t code) const { return m_find ? m_find(code) : Traits::Find(code); }
  TMenuItemState& Item(size_t index);

  TFormPresenter& m_dialog;
  std::string m_description;
  SetupSource m_setup;
  Finder m_find;
  const EnumTable* m_enums = nullptr;
  // The menu's items after the two fixed ones, made as they are first needed.
  std::vector<std::string> m_items;
  size_t m_builtCount = 0;
};

using TMirraneGrid = TForeignGridPresenter<TMirraneGridTraits>;
using TPlavikGrid = TForeignGridPresenter<TPlavikGridTraits>;
extern template class TForeignGridPresenter<TMirraneGridTraits>;
extern template class TForeignGridPresenter<TPlavikGridTraits>;
