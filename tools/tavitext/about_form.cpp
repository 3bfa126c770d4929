#include "tools/tavitext/about_form.h"

#include "halcyra_version.h"

namespace tavitext {

TAboutForm::TAboutForm() : TFormPresenter("TAboutForm") {
  TFormState& f = Form();
  f.Caption = "About TaviText";
  f.ClientWidth = 296;
  f.ClientHeight = 177;
  f.Layout = TLayout::Absolute;
  f.Position = TFormPosition::OwnerCenter;
  auto& icon = f.Add<TImageState>("ProgramIcon");
  icon.Icon = TStandardIcon::Computer;
  icon.Bounds = {24, 24, 32, 32};
  auto& name = f.Add<TLabelState>("ProductName");
  name.Caption = "TaviText";
  name.Bold = true;
  name.FontHeight = 19;
  name.Bounds = {80, 24, 200, 24};
  auto& release = f.Add<TLabelState>("ReleaseLabel");
  release.Caption = "Release Version";
  release.Bounds = {80, 60, 200, 16};
  auto& version = f.Add<TLabelState>("VersionLabel");
  version.Caption = "Version " HALCYRA_VERSION;
  version.Bounds = {80, 80, 200, 16};
  auto& ok = f.Add<TButtonState>("Button1");
  ok.Caption = "&OK";
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {108, 136, 80, 26};
  f.DefaultButton = "Button1";
  f.CancelButton = "Button1";
}

}  // namespace tavitext
