/*
 * Lets the user choose which tables to print and how many copies. The two radio buttons decide
 * whether the seven boxes are all ticked and locked or open to choice, and PrintClick brings the
 * boxes into line with them. OK closes the dialog with a result that depends on the boxes, and the
 * printer button changes the number of copies without closing. Nothing is printed from here.
 */
#include "tools/tavitext/print_form.h"

#include "tools/tavitext/non_visuals.h"

namespace tavitext {

// The order must match the captions in the constructor, which are assigned by index.
const std::array<const char*, 7> TPrintForm::kBoxes = {"InputCheck",  "AlarmCheck", "OutputCheck", "MacroCheck",
                                                       "GroupsCheck", "Positions",  "Special"};

TPrintForm::TPrintForm(int& copies) : TFormPresenter("TPrintForm"), m_copies(copies) {
  TFormState& f = Form();
  f.Caption = "Print";
  f.ClientWidth = 381;
  f.ClientHeight = 322;
  f.Position = TFormPosition::OwnerCenter;
  // The tables on the left, the description beside them, the buttons along the bottom.
  f.Layout = TLayout::Absolute;
  auto& group = f.Add<TGroupBoxState>("PrintGroup");
  group.Caption = "Print";
  group.Layout = TLayout::Absolute;
  group.Bounds = {8, 8, 169, 209};
  auto& all = f.Add<TRadioButtonState>("PrintAll", "PrintGroup");
  all.Caption = "Print A&ll";
  all.Bounds = {8, 20, 153, 17};
  auto& following = f.Add<TRadioButtonState>("PrintSelected", "PrintGroup");
  following.Caption = "Print &Following:";
  following.Bounds = {8, 40, 153, 17};
  const char* captions[] = {"&Input texts",     "&Alarm texts",    "&Output texts",  "&Macro texts",
                            "Position &Groups", "&Position List", "&Special Texts"};
  for (size_t box = 0; box < kBoxes.size(); ++box) {
    auto& check = f.Add<TCheckBoxState>(kBoxes[box], "PrintGroup");
    check.Caption = captions[box];
    // Boxes are 20 apart: the first starts at 64, the seventh at 64 + 6 * 20 = 184.
    check.Bounds = {24, 64 + 20 * static_cast<int>(box), 137, 17};
  }
  auto& description = f.Add<TGroupBoxState>("DescriptionGroup");
  description.Caption = "Description";
  description.Layout = TLayout::Absolute;
  description.Bounds = {185, 8, 188, 209};
  f.Add<TMemoState>("DescriptionMemo", "DescriptionGroup").Bounds = {8, 20, 172, 181};
  auto& printer = f.Add<TButtonState>("PrinterButton");
  printer.Caption = "P&rinter...";
  printer.Bounds = {8, 290, 89, 25};
  auto& ok = f.Add<TButtonState>("OKButton");
  ok.Caption = "&OK";
  // OK has no modal result, unlike Cancel, because OKButtonClick works out the result and closes
  // the form itself.
  ok.Bounds = {217, 290, 75, 25};
  auto& cancel = f.Add<TButtonState>("CancelButton");
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {298, 290, 75, 25};
  f.DefaultButton = "OKButton";
  f.CancelButton = "CancelButton";

  On("PrintAll", TEventKind::Click, [this](TFormEvent&) { PrintClick(); });
  On("PrintSelected", TEventKind::Click, [this](TFormEvent&) { PrintClick(); });
  On("PrinterButton", TEventKind::Click, [this](TFormEvent&) { PrinterButtonClick(); });
  On("OKButton", TEventKind::Click, [this](TFormEvent&) { OKButtonClick(); });
}

void TPrintForm::FormCreate() {
  // setdefault: "Print A&ll".
  Form().CheckRadio("PrintAll");
  // Called directly so that the boxes match the radio button from the start, without relying on
  // CheckRadio to raise a click.
  PrintClick();
}

// Sets every box anew, so earlier single choices are lost when the mode changes. Print all ticks
// and disables them; the other mode clears and enables them, then ticks the input texts so that
// the choice doesn't start empty.
void TPrintForm::PrintClick() {
  const bool all = Form().Get<TRadioButtonState>("PrintAll").Checked;
  for (const char* name : kBoxes) {
    auto& box = Form().Get<TCheckBoxState>(name);
    box.SetChecked(all);
    box.Enabled = !all;
  }
  if (!all) Form().Get<TCheckBoxState>("InputCheck").SetChecked(true);
}

void TPrintForm::PrinterButtonClick() {
  // Works on a local copy, and m_copies changes only when the printer dialog is confirmed.
  int copies = m_copies;
  if (TNonVisuals::ExecutePrintDialog(copies)) m_copies = copies;
}

void TPrintForm::OKButtonClick() {
  bool any = false;
  for (const char* name : kBoxes) any = any || Form().Get<TCheckBoxState>(name).Checked();
  // Choosing selected tables with no box ticked counts as Cancel, so the caller need not handle an
  // empty choice. In the Print all mode the result is Ok.
  Close(Form().Get<TRadioButtonState>("PrintSelected").Checked && !any ? ModalResult::Cancel : ModalResult::Ok);
}

}  // namespace tavitext
