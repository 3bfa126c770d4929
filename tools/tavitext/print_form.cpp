#include "tools/tavitext/print_form.h"

#include "tools/tavitext/non_visuals.h"

namespace tavitext {

const std::array<const char*, 7> TPrintForm::kBoxes = {"InputCheck",  "AlarmCheck", "OutputCheck", "MacroCheck",
                                                       "GroupsCheck", "Positions",  "Special"};

TPrintForm::TPrintForm(int& copies) : TFormPresenter("TPrintForm"), m_copies(copies) {
  TFormState& f = Form();
  f.Caption = "Print";
  f.ClientWidth = 381;
  f.ClientHeight = 322;
  f.Position = TFormPosition::OwnerCenter;
  auto& group = f.Add<TGroupBoxState>("PrintGroup");
  group.Caption = "Print";
  f.Add<TRadioButtonState>("PrintAll", "PrintGroup").Caption = "Print A&ll";
  f.Add<TRadioButtonState>("PrintSelected", "PrintGroup").Caption = "Print &Following:";
  const char* captions[] = {"&Input texts",     "&Alarm texts",    "&Output texts",  "&Macro texts",
                            "Position &Groups", "&Position List", "&Special Texts"};
  for (size_t box = 0; box < kBoxes.size(); ++box) f.Add<TCheckBoxState>(kBoxes[box], "PrintGroup").Caption = captions[box];
  f.Add<TGroupBoxState>("DescriptionGroup").Caption = "Description";
  auto& memo = f.Add<TMemoState>("DescriptionMemo", "DescriptionGroup");
  memo.Bounds.Height = 60;
  auto& printer = f.Add<TButtonState>("PrinterButton");
  printer.Caption = "P&rinter...";
  f.Add<TButtonState>("OKButton").Caption = "&OK";
  auto& cancel = f.Add<TButtonState>("CancelButton");
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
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
  PrintClick();
}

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
  int copies = m_copies;
  if (TNonVisuals::ExecutePrintDialog(copies)) m_copies = copies;
}

void TPrintForm::OKButtonClick() {
  bool any = false;
  for (const char* name : kBoxes) any = any || Form().Get<TCheckBoxState>(name).Checked();
  Close(Form().Get<TRadioButtonState>("PrintSelected").Checked && !any ? ModalResult::Cancel : ModalResult::Ok);
}

}  // namespace tavitext
