/*
 * Drives a product's parameter grid: FillParameterGrid makes an action current and lists its
 * values, and SelectCell and Exit send the text of the cell being left through CommitParameterRow
 * into that action's info. ContextPopup offers ready values for the current row, and MenuClick
 * applies the chosen one through the same text conversion. The current action and the alias text
 * are process-wide per product, so two presenters of one product share them. Row 0 is the header,
 * row 1 the alias, and row r from 2 on is parameter r - 2; the methods rely on this mapping.
 */
#include "setup/actioneditor/foreign_grid.h"

#include "compat/utf8.h"
#include "dialogs/common/dialog_services.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"

using compat::Utf16ToUtf8;
using compat::Utf8ToUtf16;

// Returned by reference so that the grid can assign it. The pointer does not own the action info;
// it is null until a fill finds an action, and a fill with an unknown code makes it null again.
MrvPLC::TPlcActionInfo*& CurrentMirraneAction() {
  static MrvPLC::TPlcActionInfo* current = nullptr;
  return current;
}

PlxPLC::TPlxPlcActionInfo*& CurrentPlavikAction() {
  static PlxPLC::TPlxPlcActionInfo* current = nullptr;
  return current;
}

// With allowed names the text goes on with a heading, one name per line indented by two blanks,
// and a closing sentence. Without them it ends after the first sentence and its blank line.
std::string RefusalMessage(const std::u16string& text, const std::vector<std::u16string>& allowed) {
  std::string message = TaviSetString(50007) + " '" + Utf16ToUtf8(text) + "' " + TaviSetString(50008) + "\n\n";
  if (allowed.empty()) return message;
  message += TaviSetString(50009) + "\n";
  for (const std::u16string& name : allowed) message += "  " + Utf16ToUtf8(name) + "\n";
  return message + "\n" + TaviSetString(50010);
}

int32_t CodeCount(const std::vector<TCodeRange>& ranges) {
  int32_t count = 0;
  // Both ends belong to the range: {10, 18} counts 18 - 10 + 1 = 9 codes and {5, 5} counts one.
  for (const TCodeRange& range : ranges) count += range.Last - range.First + 1;
  return count;
}

bool InCodes(const std::vector<TCodeRange>& ranges, int32_t code) {
  for (const TCodeRange& range : ranges)
    if (code >= range.First && code <= range.Last) return true;
  return false;
}

const std::vector<TCodeRange>& TMirraneGridTraits::NameCodes() {
  // Parameter types for which the menu lists the names of the enum table. Both ends of a range
  // count, so 18 is in and 19 is not.
  static const std::vector<TCodeRange> codes{{5, 5},   {10, 18}, {20, 21}, {24, 24}, {28, 40}, {43, 43},
                                             {45, 45}, {47, 50}, {52, 52}, {54, 54}, {56, 56}, {58, 66},
                                             {68, 68}, {70, 70}, {72, 75}, {77, 91}, {93, 99}};
  return codes;
}

const std::vector<TCodeRange>& TPlavikGridTraits::NameCodes() {
  static const std::vector<TCodeRange> codes{{5, 5},   {10, 18}, {20, 21}, {24, 24}, {28, 29}, {32, 32}, {34, 36},
                                             {40, 40}, {43, 43}, {45, 45}, {47, 50}, {52, 52}, {54, 54}, {56, 56},
                                             {58, 66}, {68, 70}, {72, 90}, {95, 96}, {99, 107}};
  return codes;
}

MrvPLC::TPlcActionInfo* TMirraneGridTraits::Find(int32_t code) {
  MrvPLC::TPlcActionInfoList* list = MrvPLC::MrvActions();
  // The process-wide list can be null; that reads the same as an unknown code, and
  // FillParameterGrid then shows no parameters.
  return list != nullptr ? list->Find(code) : nullptr;
}

PlxPLC::TPlxPlcActionInfo* TPlavikGridTraits::Find(int32_t code) {
  PlxPLC::TPlxPlcActionInfoList* list = PlxPLC::PlxActions();
  return list != nullptr ? list->Find(code) : nullptr;
}

bool TMirraneGridTraits::OffersNames(const Variant& value) { return InCodes(NameCodes(), value.Type); }

bool TPlavikGridTraits::OffersNames(const Variant& value) {
  // The variant's own flag is enough here, so an enumeration type outside the ranges still offers
  // its names; the Mirrane test goes by the ranges alone.
  return value.IsEnumeration || InCodes(NameCodes(), value.Type);
}

namespace {

template <class Entries>
std::vector<std::string> AliasesOf(const Entries& servers) {
  std::vector<std::string> aliases;
  // Kept in list order, duplicates included; the menu shows the aliases in this order.
  for (const auto& server : servers) aliases.push_back(server.Alias);
  return aliases;
}

}  // namespace

std::vector<std::string> TMirraneGridTraits::Aliases(const CServerSetupObject& setup) {
  return AliasesOf(setup.MrvServers.Servers);
}

std::vector<std::string> TPlavikGridTraits::Aliases(const CServerSetupObject& setup) {
  return AliasesOf(setup.PlavikServers.Servers);
}

// Every handler bound here captures this, so the presenter must stay at its address for as long as
// the dialog can raise these events. The panel starts hidden until SetVisible shows it.
template <class Traits>
TForeignGridPresenter<Traits>::TForeignGridPresenter(TFormPresenter& dialog, const std::string& parent, int left,
                                                     int top, std::string descriptionField, SetupSource setup)
    : m_dialog(dialog), m_description(std::move(descriptionField)), m_setup(std::move(setup)) {
  TFormState& form = dialog.Form();
  auto& panel = form.Add<TPanelState>(Traits::Panel, parent);
  // The panel is 150 + 252 + 12 = 414 wide, 12 more than its two columns.
  panel.Bounds = TBounds{left, top, kGridFirstColWidth + kGridSecondColWidth + 12, 247};
  panel.Layout = TLayout::Columns;  // the grid fills its panel
  panel.Visible = false;
  auto& grid = form.Add<TStringGridState>(Traits::Grid, Traits::Panel);
  grid.FixedCols = 0;
  grid.FixedRows = 1;
  grid.Editing = true;
  grid.AlwaysShowEditor = true;
  grid.ColWidths = {kGridFirstColWidth, kGridSecondColWidth};
  grid.DefaultRowHeight = kGridRowHeight;
  // Header and alias row are the smallest size of the grid; ClearParameterGrid returns to it and
  // FillParameterGrid adds the parameter rows below.
  grid.SetSize(2, 2);
  grid.Cell(0, 0) = TaviSetString(50002);
  grid.Cell(1, 0) = TaviSetString(50003);
  grid.Cell(0, 1) = TaviSetString(Traits::AliasCaption);
  grid.Cell(1, 1).clear();
  grid.Col = 1;
  grid.Row = 1;
  form.Add<TPopupMenuState>(Traits::Menu);
  form.Add<TMenuItemState>(Traits::DefaultItem, Traits::Menu).Caption = "Default";
  form.Add<TMenuItemState>(Traits::SeparatorItem, Traits::Menu).Caption = "-";

  dialog.On(Traits::Grid, TEventKind::SelectCell, [this](TFormEvent& e) { SelectCell(e); });
  dialog.On(Traits::Grid, TEventKind::Exit, [this](TFormEvent&) { Exit(); });
  dialog.On(Traits::Grid, TEventKind::ContextPopup, [this](TFormEvent& e) { ContextPopup(e); });
  // The default item is index 0 for MenuClick. The separator, index 1, gets no handler.
  dialog.On(Traits::DefaultItem, TEventKind::Click, [this](TFormEvent&) { MenuClick(0); });
}

// Menu positions count the two fixed items first, so index 2 is m_items[0]. An index past the
// created items makes at() throw std::out_of_range.
template <class Traits>
TMenuItemState& TForeignGridPresenter<Traits>::Item(size_t index) {
  if (index == 0) return m_dialog.Form().template Get<TMenuItemState>(Traits::DefaultItem);
  if (index == 1) return m_dialog.Form().template Get<TMenuItemState>(Traits::SeparatorItem);
  return m_dialog.Form().template Get<TMenuItemState>(m_items.at(index - 2));
}

template <class Traits>
std::vector<std::string> TForeignGridPresenter<Traits>::MenuCaptions() {
  std::vector<std::string> captions;
  // Counts the built items in use, not m_items.size(), because hidden items of an earlier, longer
  // menu stay in m_items.
  for (size_t i = 0; i < 2 + m_builtCount; ++i) captions.push_back(Item(i).Caption);
  return captions;
}

// Reuses the created menu items and adds more when the captions outnumber them; none is removed.
// After five captions and then two, five items exist, the last three hidden with empty captions,
// and m_builtCount is 2.
template <class Traits>
void TForeignGridPresenter<Traits>::SetBuiltItems(const std::vector<std::string>& captions) {
  TFormState& form = m_dialog.Form();
  while (m_items.size() < captions.size()) {
    // Taken before the push_back: the first built item gets index 2 and the name suffix Item1. The
    // handler keeps this index by value, which stays right because items never change their place
    // in m_items.
    const size_t index = m_items.size() + 2;
    m_items.push_back(std::string(Traits::Menu) + "Item" + std::to_string(m_items.size() + 1));
    form.Add<TMenuItemState>(m_items.back(), Traits::Menu);
    m_dialog.On(m_items.back(), TEventKind::Click, [this, index](TFormEvent&) { MenuClick(index); });
  }
  for (size_t i = 0; i < m_items.size(); ++i) {
    auto& item = form.Get<TMenuItemState>(m_items[i]);
    item.Visible = i < captions.size();
    item.Caption = i < captions.size() ? captions[i] : std::string();
  }
  m_builtCount = captions.size();
}

template <class Traits>
void TForeignGridPresenter<Traits>::ShowRefusal(const TGridRefusal& refusal) {
  TMessageRequest request;
  request.Type = TMessageType::Error;
  request.Text = refusal.what();
  DialogServices().MessageDialog(request);
}

// Moves the grid to the alias cell and drops the parameter rows. On a dialog that is not showing
// it does nothing and reports success.
template <class Traits>
bool TForeignGridPresenter<Traits>::ClearParameterGrid() {
  if (!m_dialog.IsShowing()) return true;
  TStringGridState& grid = Grid();
  if (grid.Row != 1) {
    // Leaving a parameter row goes through SelectCell by hand, so a pending text is committed or
    // refused just as on a user's move. When it is refused the grid, its rows and the description
    // stay as they are.
    TFormEvent step(TEventKind::SelectCell, Traits::Grid);
    step.Col = 1;
    step.Row = 1;
    SelectCell(step);
    if (!step.Allow) return false;
    // SelectCell decides about the move but does not carry it out, so the position is set here. It
    // must come before the shrink, or Row could point past the last row.
    grid.Col = 1;
    grid.Row = 1;
  }
  if (grid.RowCount() > 2) grid.SetSize(2, 2);
  if (auto* description = m_dialog.Form().template Find<TLabelState>(m_description)) description->Caption.clear();
  return true;
}

template <class Traits>
void TForeignGridPresenter<Traits>::FillParameterGrid(int32_t code) {
  // The clear comes before the current action changes, because it may still commit a cell of the
  // old action. The other way round, that text would be converted for a parameter of the new one.
  if (!m_dialog.IsShowing() || !ClearParameterGrid()) return;
  ActionInfo* action = Find(code);
  // Set even when the code is unknown: a null action makes SelectCell, Exit and the menu leave the
  // cells alone.
  Traits::Current() = action;
  if (action == nullptr) return;
  TStringGridState& grid = Grid();
  // An action with three parameters gets 2 + 3 = 5 rows, the parameters in rows 2 to 4.
  grid.SetSize(2, 2 + static_cast<int>(action->Parameters.size()));
  int row = 2;
  for (const auto& parameter : action->Parameters) {
    grid.Cell(0, row) = Utf16ToUtf8(parameter.Names.DisplayName);
    // A parameter without a value shows a blank cell, although its Value still carries a type and
    // content.
    grid.Cell(1, row) = parameter.HasValue ? Utf16ToUtf8(ParameterValueToText(parameter.Value, Enums())) : "";
    ++row;
  }
  grid.Cell(1, 1) = Traits::Alias();
  if (auto* description = m_dialog.Form().template Find<TLabelState>(m_description))
    description->Caption = Utf16ToUtf8(action->Names.Description);
}

// Writes the text of one row back to where it belongs: the alias text for row 1, the parameter's
// value for later rows. The header and rows outside the grid are ignored. With keepText the cell
// stays as typed, otherwise it shows the converted value.
template <class Traits>
void TForeignGridPresenter<Traits>::CommitParameterRow(int row, bool keepText) {
  TStringGridState& grid = Grid();
  if (row < 1 || row >= grid.RowCount()) return;
  const std::string narrow = grid.Cell(1, row);
  const std::u16string wide = Utf8ToUtf16(narrow);
  if (row == 1) {
    // A double quote is refused in an alias; there is no list of allowed texts to show with it.
    if (wide.find(u'"') != std::u16string::npos) throw TGridRefusal(RefusalMessage(wide, {}));
    Traits::Alias() = narrow;
    return;
  }
  ActionInfo* action = Traits::Current();
  // Row is at least 2 here, so row - 2 cannot turn negative before the cast to an unsigned type.
  if (action == nullptr || static_cast<size_t>(row - 2) >= action->Parameters.size()) return;
  auto& parameter = action->Parameters[static_cast<size_t>(row - 2)];
  if (wide.empty()) {
    // A blank cell means no value. Value itself is left alone, so its type remains for the next
    // text.
    parameter.HasValue = false;
    return;
  }
  // The conversion works on a copy, so a text that throws leaves both Value and HasValue as they
  // were.
  auto value = parameter.Value;
  try {
    ParameterTextToValue(value, wide, Enums());
  } catch (const typename Traits::Conversion& refused) {
    throw TGridRefusal(RefusalMessage(refused.Text, refused.AllowedTexts));
  }
  parameter.Value = value;
  // Brings the cell into the form the value is written in: a Mirrane enumeration name typed in
  // lower case comes back spelled as in the enum table.
  if (!keepText) grid.Cell(1, row) = Utf16ToUtf8(ParameterValueToText(parameter.Value, Enums()));
  parameter.HasValue = true;
}

template <class Traits>
void TForeignGridPresenter<Traits>::Activate() {
  TStringGridState& grid = Grid();
  grid.Cell(1, 1) = Traits::Alias();
  // In column 0 the commit in SelectCell and Exit would be skipped.
  grid.Col = 1;
}

template <class Traits>
void TForeignGridPresenter<Traits>::SetVisible(bool visible) {
  Panel().Visible = visible;
  Grid().Visible = visible;
}

template <class Traits>
void TForeignGridPresenter<Traits>::SelectCell(TFormEvent& e) {
  if (!m_dialog.IsShowing()) return;
  // The names in column 0 cannot be selected, so the current cell stays in the value column.
  if (e.Col == 0) {
    e.Allow = false;
    return;
  }
  TStringGridState& grid = Grid();
  // Nothing to commit without a current action, which holds for the alias row too, or when the
  // move ends on the same cell.
  if (grid.Col == 0 || Traits::Current() == nullptr || grid.Row <= 0 || (e.Col == grid.Col && e.Row == grid.Row))
    return;
  try {
    CommitParameterRow(grid.Row, false);
  } catch (const TGridRefusal& refusal) {
    // Refusing the move keeps the user on the faulty text so that it can be corrected.
    e.Allow = false;
    ShowRefusal(refusal);
  }
}

template <class Traits>
void TForeignGridPresenter<Traits>::Exit() {
  TStringGridState& grid = Grid();
  if (grid.Col == 0 || Traits::Current() == nullptr || grid.Row <= 0) return;
  try {
    // The text stays as typed here, unlike in SelectCell; the value is stored all the same.
    CommitParameterRow(grid.Row, true);
  } catch (const TGridRefusal& refusal) {
    // Exit has no Allow to clear, so a refused text takes the focus back to the grid instead.
    m_dialog.Focus(Traits::Grid);
    ShowRefusal(refusal);
  }
}

// Builds the menu for the current row and opens it. The event stays unhandled when no action is
// current, the column is not the value column, or the parameter's type offers nothing to pick.
template <class Traits>
void TForeignGridPresenter<Traits>::ContextPopup(TFormEvent& e) {
  e.Handled = false;
  TStringGridState& grid = Grid();
  ActionInfo* action = Traits::Current();
  if (grid.Col != 1 || action == nullptr) return;
  std::vector<std::string> captions;
  if (grid.Row == 1) {
    // Handled even without a setup object; the menu then opens with its two fixed items alone.
    e.Handled = true;
    if (CServerSetupObject* setup = m_setup ? m_setup() : nullptr) captions = Traits::Aliases(*setup);
  } else if (grid.Row >= 2 && static_cast<size_t>(grid.Row - 2) < action->Parameters.size()) {
    const auto& value = action->Parameters[static_cast<size_t>(grid.Row - 2)].Value;
    // Types 2 and 6 get a single item. Its caption is a label, not a value: MenuClick converts an
    // empty text in its place.
    if (value.Type == 2) {
      e.Handled = true;
      captions.push_back(TaviSetString(50005));
    } else if (value.Type == 6) {
      e.Handled = true;
      captions.push_back(TaviSetString(50006));
    } else if (Traits::OffersNames(value)) {
      e.Handled = true;
      if (const EnumTable* table = Enums()) {
        for (const auto& [key, names] : table->Values)
          if (key.first == value.Type) captions.push_back(Utf16ToUtf8(names.DisplayName));
      }
    }
  }
  // Set before the Handled check, so items built for another row do not linger when this row has
  // no menu.
  SetBuiltItems(captions);
  if (!e.Handled) return;
  int x = e.X;
  int y = e.Y;
  // Both coordinates at -1 mark a menu opened from the keyboard, without a mouse position, so the
  // place is worked out from the current cell.
  if (x == -1 && y == -1) {
    const TBounds& cell = grid.ContextCell;
    // The host's rectangle counts only when it has a size and the event speaks of the current
    // cell.
    if (cell.Width > 0 && e.Col == grid.Col && e.Row == grid.Row) {
      // The value cell as the host shows it.
      x = cell.Left + kKeyboardMenuOffset;
      y = cell.Top + cell.Height / 2;
    } else {
      // In the grid's layout: the value cell's left edge and the row's middle, past the lines before them.
      x = kGridFirstColWidth + kGridLineWidth + kKeyboardMenuOffset;
      // For row 2 this is 2 * (18 + 1) + 18 / 2 = 47, with x at 150 + 1 + 30 = 181.
      y = grid.Row * (kGridRowHeight + kGridLineWidth) + kGridRowHeight / 2;
    }
  }
  m_dialog.OpenPopup(Traits::Menu, Traits::Grid, x, y);
}

template <class Traits>
void TForeignGridPresenter<Traits>::MenuClick(size_t index) {
  TStringGridState& grid = Grid();
  ActionInfo* action = Traits::Current();
  // Drops clicks on the separator and on items beyond the ones built last, whose captions are
  // empty.
  if (action == nullptr || grid.Row < 1 || index == 1 || index >= 2 + m_builtCount) return;
  const std::string caption = Item(index).Caption;
  if (grid.Row == 1) {
    // Changes the cell alone. The shared alias text follows when CommitParameterRow next runs for
    // row 1.
    grid.Cell(1, 1) = index == 0 ? std::string() : caption;
    return;
  }
  if (static_cast<size_t>(grid.Row - 2) >= action->Parameters.size()) return;
  auto& parameter = action->Parameters[static_cast<size_t>(grid.Row - 2)];
  if (index == 0) {
    // The default item takes the value away and blanks the cell, the same state as committing an
    // empty text.
    parameter.HasValue = false;
    grid.Cell(1, grid.Row).clear();
    return;
  }
  const bool moment = parameter.Value.Type == 2 || parameter.Value.Type == 6;
  // A copy again: a refused caption shows the box and leaves parameter and cell unchanged.
  auto value = parameter.Value;
  try {
    ParameterTextToValue(value, moment ? std::u16string() : Utf8ToUtf16(caption), Enums());
  } catch (const typename Traits::Conversion& refused) {
    ShowRefusal(TGridRefusal(RefusalMessage(refused.Text, refused.AllowedTexts)));
    return;
  }
  parameter.Value = value;
  parameter.HasValue = true;
  // Shows the converted value, so after the item of type 2 or 6 the cell holds the resulting value
  // and not the item's caption.
  grid.Cell(1, grid.Row) = Utf16ToUtf8(ParameterValueToText(parameter.Value, Enums()));
}

// The member bodies are in this .cpp file, so both products are instantiated here to match the
// extern declarations in the header. A further traits record needs a line in both places.
template class TForeignGridPresenter<TMirraneGridTraits>;
template class TForeignGridPresenter<TPlavikGridTraits>;
