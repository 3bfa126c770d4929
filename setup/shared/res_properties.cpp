/*
 * Builds a tabbed dialog from a table of page layouts and translates between its controls and one
 * condition text. The constructor creates a sheet per table row, then the formula sheet, whose
 * index therefore equals the table's size. On activation the stored text is matched against sheet
 * captions, radio captions and formulas to pick what is shown; the OK handler goes the other way
 * and composes the text from the active sheet. Both directions share the captions as their
 * vocabulary and rely on sheets being listed in the order they were added.
 */
#include "setup/shared/res_properties.h"

#include <cstdio>
#include <stdexcept>

#include "dialogs/common/form_registry.h"

namespace {

using TKind = TResPropertyEntry::TKind;

TResProperties* g_current = nullptr;

TResPropertyEntry Text(const char* text) { return {TKind::Text, text}; }
const TResPropertyEntry kSeparator{TKind::Separator, {}};
const TResPropertyEntry kSelectSameKind{TKind::SelectSameKind, {}};
const TResPropertyEntry kSelectVideoInput{TKind::SelectVideoInput, {}};

struct TPageLayout {
  const char* Sheet;
  const char* Caption;
  std::vector<TResPropertyEntry> Entries;
};

// The pages in page order; "complex" is built apart.
const std::vector<TPageLayout>& PageLayouts() {
  // Built on the first call, copying the entry constants above, which must be initialized by then.
  // A row's position is its tab index, and the captions and state texts are also what FormActivate
  // searches for, so rewording one changes which stored texts are recognised.
  static const std::vector<TPageLayout> layouts = {
      {"tsDigitalInputs", "digital input",
       {Text("is available"), Text("is not available"), Text("is open"), Text("is closed"), Text("state unknown"),
        kSeparator, kSelectSameKind, Text("has the same state as digital input"),
        Text("has different state as digital input")}},
      {"tsDigitalOutputs", "digital output",
       {Text("is available"), Text("is not available"), Text("is open"), Text("is closed"), Text("state unknown"),
        kSeparator, kSelectSameKind, Text("has the same state as digital output"),
        Text("has different state as digital output")}},
      {"tsVideoInputs", "video input",
       {Text("is available"), Text("is not available"), Text("has detected sync signal"), Text("has sync failure"),
        Text("has contrast alarm"), Text("has contrast pre alarm"), Text("has no contrast alarm"),
        Text("has vs field alarm"), Text("has vs external alarm"), Text("has no vs alarm")}},
      {"tsVideoOutputs", "video output",
       {Text("is available"), Text("is not available"), kSelectVideoInput, Text("presents video input"),
        Text("does not present video input"), kSeparator, Text("is dark"), Text("has active cycle"),
        Text("has not active cycle"), Text("presents alarms"), Text("does not present an alarm")}},
      {"tsEvents", "event",
       {Text("is enabled"), Text("is disabled"), Text("is started"), Text("is stopped"), kSeparator, kSelectSameKind,
        Text("has the same state as event"), Text("has different state as event")}},
      {"tsAlarms", "alarm",
       {Text("is enabled"), Text("is disabled"), Text("is started"), Text("is acknowledged"), Text("is quitted"),
        kSeparator, kSelectSameKind, Text("has the same state as alarm"), Text("has different state as alarm")}},
      {"tsUser", "user", {Text("is enabled"), Text("is disabled"), Text("is connected"), Text("is not connected")}},
      {"tsTimeRange", "time range", {Text("is active"), Text("is not active")}},
      {"tsQsmIIServer", "Quasmere server",
       {Text("is enabled"), Text("is disabled"), Text("is connected"), Text("is not connected")}},
      {"tsQsmIIEvent", "Quasmere event",
       {Text("is enabled"), Text("is disabled"), Text("is started"), Text("is stopped"), kSeparator, kSelectSameKind,
        Text("has the same state as QSMII event"), Text("has different state as QSMII event")}},
      {"tsMonitorGroup", "monitor group", {Text("is enabled"), Text("is disabled")}},
      {"tsMemoryCells", "memory cell",
       {Text("is enabled"), Text("is disabled"), kSelectSameKind, Text("is equal to"), Text("is not equal to"),
        Text("is less than"), Text("is less than or equal to"), Text("is greater than"),
        Text("is greater than or equal to")}},
  };
  return layouts;
}

// Besides being shown, these strings are stored as the condition text and searched for later. The
// capital in "Event 1" matters: the caption match is case-sensitive, so the formula is not taken
// for the "event" page. A hex escape swallows all hex digits that follow, so a letter from a to f
// after one needs a split literal.
const char* const kFormulas[] = {
    "Digitale Eing\xC3\xA4nge 1 und 2 geschlossen",
    "Monitor 1 ist dunkel und Kontakt 2 ist geschlossen",
    "Event 1 ist gestartet und Alarm 1 noch nicht",
    "Events 1 und 2 sind gestratet bzw. Alarm 1 ist da",
    "Auf Monitoren 1 bis 5 l\xC3\xA4uft ein Zyklus",
    "Interface mit Kontakten 1 bis 7 ist noch nicht eingeloggt",
};

constexpr const char* kComplexSheet = "tsComplex";
constexpr const char* kFormulaList = "lvComplexFormulas";

template <class T>
T& Place(TFormState& form, const std::string& name, const std::string& parent, TBounds bounds) {
  T& control = form.Add<T>(name, parent);
  control.Bounds = bounds;
  return control;
}

TMemoState& AddNote(TFormState& form, const std::string& name, const std::string& parent, const char* text) {
  auto& note = form.Add<TMemoState>(name, parent);
  note.Text = text;
  note.ReadOnly = true;
  note.Colour = TColour::Yellow;
  note.TabStop = false;
  return note;
}

void AddLine(TFormState& form, const std::string& name, const std::string& parent, int top) {
  auto& line = Place<TShapeState>(form, name, parent, {-8, top, TResProperties::kPageWidth + 16, 17});
  line.Shape = TShapeKind::TopLine;
}

// k is the number of radio rows placed so far, so the controls stand beside the states that
// follow. On the digital input page k is 5: the button's top is 49 + 120 = 169 and the field's
// 171, between the tops of the radio rows at 162 and 186.
void AddSelection(TFormState& form, const std::string& sheet, int number, int k, const std::string& hint) {
  auto& button = Place<TButtonState>(form, sheet + "_Select" + std::to_string(number), sheet,
                                     {321, 49 + TResProperties::kRowHeight * k, 40, 23});
  button.Caption = "...";
  button.Hint = hint;
  Place<TSpinEditState>(form, sheet + "_ID" + std::to_string(number), sheet,
                        {228, 51 + TResProperties::kRowHeight * k, 88, 22});
}

}  // namespace

TResProperties::TResProperties() : TFormPresenter(kFormName) {
  TFormState& form = Form();
  form.Caption = "Ressource's properties";
  form.Border = TBorderStyle::Dialog;
  form.ClientWidth = 588;
  form.ClientHeight = 398;
  form.Layout = TLayout::Absolute;

  auto& pages = Place<TPageControlState>(form, "PageControl", "", {0, 0, 588, 357});
  pages.MultiLine = true;
  pages.Style = TTabStyle::FlatButtons;
  for (const TPageLayout& shape : PageLayouts()) {
    auto& sheet = form.Add<TTabSheetState>(shape.Sheet, "PageControl");
    // BuildPage reads the caption for the label, hints and page record, so it has to be set first.
    sheet.Caption = shape.Caption;
    sheet.Layout = TLayout::Absolute;
    BuildPage(sheet, shape.Entries);
  }
  auto& cell = Place<TCheckBoxState>(form, "CB_CompareWithCell", "tsMemoryCells", {228, 123, 345, 17});
  cell.Caption = "value above is ID of the memory cell to compare with";
  AddNote(form, "MemoMemoryCells", "tsMemoryCells",
          "Geplant: Merkerzellen als eigene Ressourcenart. Ist das K\xC3\xA4stchen gesetzt, nennt der Wert oben "
          "die ID einer zweiten Merkerzelle, mit deren Inhalt verglichen wird.")
      .Bounds = {228, 147, 345, 84};

  m_complexPage = static_cast<int>(PageLayouts().size());
  auto& complex = form.Add<TTabSheetState>(kComplexSheet, "PageControl");
  complex.Caption = "complex";
  complex.Layout = TLayout::Rows;
  auto& formulas = form.Add<TListViewState>(kFormulaList, kComplexSheet);
  formulas.Columns = {{"Formula", 300}, {"Status", 50, TAlignment::Left, true}};
  formulas.ReadOnly = true;
  for (const char* formula : kFormulas) formulas.Add().Caption = formula;
  auto& relations = AddNote(form, "MemoComplex", kComplexSheet,
                            "Geplant: Beziehungen zwischen Ressourcen, die mehrere Zust\xC3\xA4nde zu einer "
                            "Bedingung verkn\xC3\xBCpfen. Die Formeln oben sind Beispiele.");
  relations.Bounds.Height = 56;
  relations.FixedHeight = true;

  auto& ok = Place<TButtonState>(form, "Button1", "", {418, 366, 75, 25});
  ok.Caption = "&Ok";
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = Place<TButtonState>(form, "Button2", "", {502, 366, 75, 25});
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  form.DefaultButton = "Button1";
  form.CancelButton = "Button2";
  pages.ActivePage = 0;

  On("Button1", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  // Set last: if something above throws, the destructor does not run, and an earlier assignment
  // would leave a dangling pointer.
  g_current = this;
}

TResProperties::~TResProperties() {
  // An older form that dies after a newer one was made must not reset the newer one's entry.
  if (g_current == this) g_current = nullptr;
}

TResProperties& TResProperties::Current() {
  if (g_current == nullptr) throw std::logic_error("the resource properties form has not been made");
  return *g_current;
}

// Turns entries into controls named after the sheet, such as tsAlarms_RB4, so that they can be
// looked up. Just the radio buttons use up a row; lines and selections are placed at the row
// reached so far.
void TResProperties::BuildPage(TTabSheetState& sheet, const std::vector<TResPropertyEntry>& entries) {
  TFormState& form = Form();
  const std::string& name = sheet.Name;
  TPage page{name, sheet.Caption};
  Place<TLabelState>(form, name + "_Label", name, {3, 10, 220, 13}).Caption = "The " + sheet.Caption;
  // Kept as a raw pointer into the form, so the spin edit must stay where it is for as long as the
  // page record is used.
  page.MainId = &Place<TSpinEditState>(form, name + "_ID", name, {228, 7, 88, 22});
  auto& select = Place<TButtonState>(form, name + "_Select", name, {321, 7, 40, 23});
  select.Caption = "...";
  select.Hint = "Select " + sheet.Caption + "...";
  AddLine(form, name + "_Line1", name, 37);
  AddLine(form, name + "_Line2", name, 85);
  int k = 0;
  // The two fixed lines are counted already, so the first separator becomes _Line3.
  int lines = 2;
  int selections = 0;
  for (const TResPropertyEntry& entry : entries) {
    switch (entry.Kind) {
      case TKind::Text: {
        auto& radio = Place<TRadioButtonState>(form, name + "_RB" + std::to_string(k), name,
                                               {3, kRowTop + kRowHeight * k, 213, 17});
        radio.Caption = entry.Text;
        // Ticks the first state, so a page with states starts with a choice for OkClick to find.
        radio.Checked = k == 0;
        ++k;
        break;
      }
      // Five pixels above the next row: after five states 37 + 120 = 157, with row 5 at 162.
      case TKind::Separator: AddLine(form, name + "_Line" + std::to_string(++lines), name, 37 + kRowHeight * k); break;
      case TKind::SelectSameKind:
        AddSelection(form, name, ++selections, k, "Select " + sheet.Caption + "...");
        break;
      case TKind::SelectVideoInput: AddSelection(form, name, ++selections, k, "Select video input..."); break;
    }
  }
  page.RadioRows = k;
  m_pages.push_back(std::move(page));
}

// The indexes match ActivePage only while Children yields the sheets in tab order. The kind is
// tested before the cast, which itself checks nothing.
std::vector<TTabSheetState*> TResProperties::Sheets() const {
  std::vector<TTabSheetState*> sheets;
  for (TControlState* control : Form().Children("PageControl"))
    if (control->Kind == TControlKind::TabSheet) sheets.push_back(static_cast<TTabSheetState*>(control));
  return sheets;
}

// Picks the page by the text's beginning, then looks for a formula, and falls back to the first
// page. An empty text matches no caption and no formula, so it ends on page 0.
void TResProperties::FormActivate() {
  TFormState& form = Form();
  auto& pages = form.Get<TPageControlState>("PageControl");
  auto& formulas = form.Get<TListViewState>(kFormulaList);
  if (formulas.Count() > 0) {
    formulas.SelectOnly(&formulas.Item(0));
    form.ActiveControl = kFormulaList;
  }
  const std::vector<TTabSheetState*> sheets = Sheets();
  for (size_t i = 0; i < sheets.size(); ++i) {
    // A prefix test: for a text shorter than the caption, compare sees unequal lengths and reports
    // a difference, without throwing.
    if (m_text.compare(0, sheets[i]->Caption.size(), sheets[i]->Caption) != 0) continue;
    pages.ActivePage = static_cast<int>(i);
    for (TControlState* control : form.Children(sheets[i]->Name)) {
      if (control->Kind != TControlKind::RadioButton) continue;
      // The first state found in the text wins, so "digital input 3 is closed" passes over three
      // captions and ticks RB3. Without a hit the ticks stay as they are.
      if (m_text.find(static_cast<TRadioButtonState*>(control)->Caption) == std::string::npos) continue;
      form.CheckRadio(control->Name);
      break;
    }
    return;
  }
  pages.ActivePage = m_complexPage;
  for (int i = 0; i < formulas.Count(); ++i) {
    if (m_text.find(formulas.Item(i).Caption) == std::string::npos) continue;
    formulas.SelectOnly(&formulas.Item(i));
    form.ActiveControl = kFormulaList;
    return;
  }
  pages.ActivePage = 0;
}

void TResProperties::OkClick() {
  TFormState& form = Form();
  const int active = form.Get<TPageControlState>("PageControl").ActivePage;
  const std::vector<TTabSheetState*> sheets = Sheets();
  if (active < 0 || active >= static_cast<int>(sheets.size())) {
    m_text = "active page control not found";
    return;
  }
  if (active == m_complexPage) {
    const TListItem* formula = form.Get<TListViewState>(kFormulaList).Selected();
    // With no formula selected the dialog stays open and the old text is kept; otherwise the
    // button's modal result would end it.
    if (formula == nullptr) {
      KeepOpen();
      return;
    }
    m_text = formula->Caption;
    return;
  }
  const TTabSheetState& sheet = *sheets[static_cast<size_t>(active)];
  const TRadioButtonState* checked = nullptr;
  for (TControlState* control : form.Children(sheet.Name))
    if (control->Kind == TControlKind::RadioButton && static_cast<TRadioButtonState*>(control)->Checked) {
      checked = static_cast<TRadioButtonState*>(control);
      break;
    }
  const TSpinEditState* id = nullptr;
  for (const TPage& page : m_pages)
    if (page.Sheet == sheet.Name) id = page.MainId;
  if (checked == nullptr) {
    m_text = "checked radio buttton not found";
  } else if (id == nullptr) {
    m_text = "corresponding spin edit not found";
  } else {
    // Room for a 32-bit int: -2147483648 takes 11 characters and the terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%d", id->Value);
    // The caption comes first because FormActivate recognises the page by it: "alarm", 4 and "is
    // quitted" give "alarm 4 is quitted".
    m_text = sheet.Caption + " " + number + " " + checked->Caption;
  }
}

void RegisterSharedForms(TFormRegistry& registry) {
  // Each creation through this factory makes a new form, which becomes the current one.
  registry.Register(TResProperties::kFormName, [] { return std::make_unique<TResProperties>(); });
}
