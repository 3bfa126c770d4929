// The logical resource prototype: the command-line switch, the resource
// properties form (its pages' positions, how a text opens it and what OK
// makes of it) and the handler through the list frame's "if" and "×".
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/shared/list_frame.h"
#include "setup/shared/logical_ressource_handler.h"
#include "setup/shared/res_properties.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(ResourcePrototypeSwitch, TakesRESPROTOAfterADashOrSlashInAnyCase) {
  const struct {
    const char* Line;
    bool Enabled;
  } cases[] = {
      {"TaviSet -RESPROTO", true},      {"TaviSet /resproto", true},   {"TaviSet -ResProto", true},
      {"TaviSet RESPROTO", false},      {"TaviSet --RESPROTO", false}, {"TaviSet -RESPROTOX", false},
      {"TaviSet setup.tsx /RESPROTO", true}, {"-RESPROTO", false},     {"TaviSet", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasResourcePrototypeSwitch(Words(c.Line)), c.Enabled) << c.Line;
}

TEST(ResourcePrototypeSwitch, KeepsTheFirstAnswer) {
  for (const char* first : {"TaviSet -RESPROTO", "TaviSet"}) {
    std::string line = first;
    int reads = 0;
    TResourcePrototypeSwitch prototype([&] {
      ++reads;
      return Words(line);
    });
    const bool answer = prototype.Enabled();
    line = answer ? "TaviSet" : "TaviSet -RESPROTO";
    EXPECT_EQ(prototype.Enabled(), answer) << first;
    EXPECT_EQ(reads, 1) << first;
  }
  // This test program runs without the switch.
  EXPECT_FALSE(IsResourcePrototypeEnabled());
  EXPECT_FALSE(IsResourcePrototypeEnabled());
}

class ResPropertiesTest : public ::testing::Test {
 protected:
  ResPropertiesTest() { form.Create(); }

  TPageControlState& Pages() { return form.Form().Get<TPageControlState>("PageControl"); }
  std::string ActiveCaption() {
    std::vector<std::string> captions;
    for (TControlState* c : form.Form().Children("PageControl")) captions.push_back(static_cast<TTabSheetState*>(c)->Caption);
    return captions.at(static_cast<size_t>(Pages().ActivePage));
  }
  // The caption of the checked radio button of the sheet, "" when none.
  std::string CheckedRadio(const std::string& sheet) {
    for (TControlState* c : form.Form().Children(sheet))
      if (c->Kind == TControlKind::RadioButton && static_cast<TRadioButtonState*>(c)->Checked)
        return static_cast<TRadioButtonState*>(c)->Caption;
    return "";
  }
  TListItem* SelectedFormula() { return form.Form().Get<TListViewState>("lvComplexFormulas").Selected(); }
  // Shows the form with the text and runs the script; returns the modal result.
  int Show(const std::string& text, const std::function<void(TResProperties&)>& script) {
    form.SetText(text);
    dialogs.ExpectModal("TResProperties", [&](TFormPresenter&) { script(form); });
    return dialogs.ShowModal(form);
  }

  TScriptedDialogServices dialogs;
  TResProperties form;
};

TEST_F(ResPropertiesTest, HasItsPagesInOrderWithTheSixFormulas) {
  EXPECT_EQ(form.Form().Caption, "Ressource's properties");
  EXPECT_EQ(form.Form().ClientWidth, 588);
  EXPECT_EQ(form.Form().ClientHeight, 398);
  EXPECT_EQ(Pages().Style, TTabStyle::FlatButtons);
  EXPECT_TRUE(Pages().MultiLine);
  std::vector<std::string> captions;
  for (TControlState* c : form.Form().Children("PageControl")) captions.push_back(static_cast<TTabSheetState*>(c)->Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"digital input", "digital output", "video input", "video output",
                                                 "event", "alarm", "user", "time range", "Quasmere server",
                                                 "Quasmere event", "monitor group", "memory cell", "complex"}));
  const auto& formulas = form.Form().Get<TListViewState>("lvComplexFormulas");
  ASSERT_EQ(formulas.Columns.size(), 2u);
  EXPECT_EQ(formulas.Columns[0].Caption, "Formula");
  EXPECT_EQ(formulas.Columns[0].Width, 300);
  EXPECT_EQ(formulas.Columns[1].Caption, "Status");
  ASSERT_EQ(formulas.Count(), 6);
  EXPECT_EQ(formulas.Item(0).Caption, "Digitale Eing\xC3\xA4nge 1 und 2 geschlossen");
  EXPECT_EQ(formulas.Item(5).Caption, "Interface mit Kontakten 1 bis 7 ist noch nicht eingeloggt");
  EXPECT_EQ(form.Form().Get<TCheckBoxState>("CB_CompareWithCell").Parent, "tsMemoryCells");
  for (const char* note : {"MemoMemoryCells", "MemoComplex"}) {
    const auto& memo = form.Form().Get<TMemoState>(note);
    EXPECT_TRUE(memo.ReadOnly) << note;
    EXPECT_EQ(memo.Colour, TColour::Yellow) << note;
  }
  EXPECT_EQ(form.Form().Get<TButtonState>("Button1").Caption, "&Ok");
  EXPECT_EQ(form.Form().DefaultButton, "Button1");
  EXPECT_EQ(form.Form().CancelButton, "Button2");
  ASSERT_EQ(form.Pages().size(), 12u);
  EXPECT_EQ(form.Pages()[0].RadioRows, 7);
  EXPECT_EQ(form.Pages()[3].RadioRows, 9);
  EXPECT_EQ(form.Pages()[11].RadioRows, 8);
}

TEST_F(ResPropertiesTest, BuildsThePagesAtTheirPositions) {
  const TFormState& f = form.Form();
  auto bounds = [&](const std::string& name) {
    const TBounds b = f.Control(name).Bounds;
    return std::vector<int>{b.Left, b.Top, b.Width, b.Height};
  };
  EXPECT_EQ(f.Get<TLabelState>("tsVideoOutputs_Label").Caption, "The video output");
  EXPECT_EQ(bounds("tsVideoOutputs_Label")[0], 3);
  EXPECT_EQ(bounds("tsVideoOutputs_Label")[1], 10);
  EXPECT_EQ(bounds("tsVideoOutputs_ID"), (std::vector<int>{228, 7, 88, 22}));
  EXPECT_EQ(bounds("tsVideoOutputs_Select"), (std::vector<int>{321, 7, 40, 23}));
  EXPECT_EQ(f.Get<TButtonState>("tsVideoOutputs_Select").Hint, "Select video output...");
  EXPECT_EQ(bounds("tsVideoOutputs_Line1"), (std::vector<int>{-8, 37, TResProperties::kPageWidth + 16, 17}));
  EXPECT_EQ(bounds("tsVideoOutputs_Line2")[1], 85);
  EXPECT_EQ(f.Get<TShapeState>("tsVideoOutputs_Line2").Shape, TShapeKind::TopLine);

  // Radio rows, the video input selection beside the third, the separator after the fourth.
  const struct {
    const char* Name;
    const char* Caption;
    int Top;
  } radios[] = {{"tsVideoOutputs_RB0", "is available", 42},
                {"tsVideoOutputs_RB1", "is not available", 66},
                {"tsVideoOutputs_RB2", "presents video input", 90},
                {"tsVideoOutputs_RB3", "does not present video input", 114},
                {"tsVideoOutputs_RB4", "is dark", 138},
                {"tsVideoOutputs_RB8", "does not present an alarm", 234}};
  for (const auto& r : radios) {
    EXPECT_EQ(f.Get<TRadioButtonState>(r.Name).Caption, r.Caption);
    EXPECT_EQ(bounds(r.Name), (std::vector<int>{3, r.Top, 213, 17})) << r.Name;
  }
  EXPECT_TRUE(f.Get<TRadioButtonState>("tsVideoOutputs_RB0").Checked);
  EXPECT_FALSE(f.Get<TRadioButtonState>("tsVideoOutputs_RB1").Checked);
  EXPECT_EQ(bounds("tsVideoOutputs_Select1"), (std::vector<int>{321, 97, 40, 23}));
  EXPECT_EQ(f.Get<TButtonState>("tsVideoOutputs_Select1").Hint, "Select video input...");
  EXPECT_EQ(bounds("tsVideoOutputs_ID1"), (std::vector<int>{228, 99, 88, 22}));
  EXPECT_EQ(bounds("tsVideoOutputs_Line3")[1], 37 + 24 * 4);

  // A selection of the same kind on "alarm" after its separator.
  EXPECT_EQ(f.Get<TButtonState>("tsAlarms_Select1").Hint, "Select alarm...");
  EXPECT_EQ(bounds("tsAlarms_Select1")[1], 49 + 24 * 5);
  EXPECT_EQ(bounds("tsAlarms_ID1")[1], 51 + 24 * 5);
  EXPECT_EQ(f.FindControl("tsUser_Select1"), nullptr);
}

TEST_F(ResPropertiesTest, OpensThePageAndStateTheTextNames) {
  const struct {
    const char* Text;
    const char* Page;
    const char* Sheet;
    const char* Radio;  // the checked radio button of that page
    const char* Formula;  // the selected formula, "" none
  } cases[] = {
      {"digital input 3 is closed", "digital input", "tsDigitalInputs", "is closed", "Digitale Eing\xC3\xA4nge 1 und 2 geschlossen"},
      {"event 1 is started", "event", "tsEvents", "is started", "Digitale Eing\xC3\xA4nge 1 und 2 geschlossen"},
      // The first matching state in list order wins: "is available" lies in neither.
      {"video output 2 is not available", "video output", "tsVideoOutputs", "is not available", "Digitale Eing\xC3\xA4nge 1 und 2 geschlossen"},
      {"Monitor 1 ist dunkel und Kontakt 2 ist geschlossen", "complex", "", "", "Monitor 1 ist dunkel und Kontakt 2 ist geschlossen"},
      {"", "digital input", "tsDigitalInputs", "is available", "Digitale Eing\xC3\xA4nge 1 und 2 geschlossen"},
      // Captions compare with case.
      {"Event 1 is started", "digital input", "tsDigitalInputs", "is available", "Digitale Eing\xC3\xA4nge 1 und 2 geschlossen"},
  };
  for (const auto& c : cases) {
    TResProperties fresh;
    fresh.Create();
    fresh.Form().Get<TSpinEditState>("tsDigitalInputs_ID").SetValue(17);
    fresh.SetText(c.Text);
    dialogs.ExpectModal("TResProperties", [&](TFormPresenter& shown) {
      auto& f = shown.Form();
      const int active = f.Get<TPageControlState>("PageControl").ActivePage;
      EXPECT_EQ(static_cast<TTabSheetState*>(f.Children("PageControl").at(static_cast<size_t>(active)))->Caption, c.Page) << c.Text;
      if (*c.Sheet) {
        for (TControlState* r : f.Children(c.Sheet)) {
          if (r->Kind != TControlKind::RadioButton) continue;
          EXPECT_EQ(static_cast<TRadioButtonState*>(r)->Checked, static_cast<TRadioButtonState*>(r)->Caption == c.Radio)
              << c.Text << ": " << r->Name;
        }
      }
      const TListItem* formula = f.Get<TListViewState>("lvComplexFormulas").Selected();
      EXPECT_EQ(formula ? formula->Caption : "", c.Formula) << c.Text;
      EXPECT_EQ(f.Get<TSpinEditState>("tsDigitalInputs_ID").Value, 17) << c.Text;
      shown.Click("Button2");
    });
    EXPECT_EQ(dialogs.ShowModal(fresh), ModalResult::Cancel);
    EXPECT_EQ(fresh.GetText(), c.Text);
  }
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ResPropertiesTest, EmptyTextVisitsComplexWithoutAFormulaThenTheFirstPage) {
  // The formulas' list starts with its first row selected; nothing in the empty text moves it.
  form.Form().Get<TListViewState>("lvComplexFormulas").SelectOnly(nullptr);
  form.Form().Get<TPageControlState>("PageControl").ActivePage = 5;
  Show("", [&](TResProperties& f) {
    EXPECT_EQ(ActiveCaption(), "digital input");
    f.Click("Button2");
  });
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ResPropertiesTest, OkWritesCaptionIdAndState) {
  EXPECT_EQ(Show("alarm 1 is started",
                 [&](TResProperties& f) {
                   f.Form().Get<TSpinEditState>("tsAlarms_ID").SetValue(4);
                   f.Form().CheckRadio("tsAlarms_RB4");
                   f.Click("Button1");
                 }),
            ModalResult::Ok);
  EXPECT_EQ(form.GetText(), "alarm 4 is quitted");

  // A page without a checked radio button.
  EXPECT_EQ(Show("user 2 is connected",
                 [&](TResProperties& f) {
                   for (TControlState* r : f.Form().Children("tsUser"))
                     if (r->Kind == TControlKind::RadioButton) static_cast<TRadioButtonState*>(r)->Checked = false;
                   f.Click("Button1");
                 }),
            ModalResult::Ok);
  EXPECT_EQ(form.GetText(), "checked radio buttton not found");

  // No page shown.
  EXPECT_EQ(Show("event 2 is stopped",
                 [&](TResProperties& f) {
                   Pages().ActivePage = -1;
                   f.Click("Button1");
                 }),
            ModalResult::Ok);
  EXPECT_EQ(form.GetText(), "active page control not found");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ResPropertiesTest, OkOnComplexNeedsAFormula) {
  EXPECT_EQ(Show("Auf Monitoren 1 bis 5 l\xC3\xA4uft ein Zyklus",
                 [&](TResProperties& f) {
                   EXPECT_EQ(ActiveCaption(), "complex");
                   f.Form().Get<TListViewState>("lvComplexFormulas").SelectOnly(nullptr);
                   f.Click("Button1");
                   EXPECT_TRUE(f.IsShowing());
                   EXPECT_EQ(f.GetText(), "Auf Monitoren 1 bis 5 l\xC3\xA4uft ein Zyklus");
                   f.SelectItem("lvComplexFormulas", 2);
                   f.Click("Button1");
                 }),
            ModalResult::Ok);
  EXPECT_EQ(form.GetText(), "Event 1 ist gestartet und Alarm 1 noch nicht");
  EXPECT_EQ(dialogs.Problems(), "");
}

// A form holding a list frame with the handler as its logical resource.
class TFrameOwner : public TFormPresenter {
 public:
  TFrameOwner() : TFormPresenter("TFrameOwner") {
    Form().Layout = TLayout::Absolute;
    Frame.Resize(341, 180);
    Frame.SetLogicalRessource(&Handler);
  }
  CLogicalRessourceHandler Handler;
  TListFrameModel Frame{*this, "EffectActionsLV", ""};
};

TEST_F(ResPropertiesTest, HandlerEditsThroughTheFormAndClears) {
  TFrameOwner owner;
  owner.Create();
  EXPECT_TRUE(owner.Handler.MayShowHint(&owner));
  EXPECT_EQ(owner.Handler.GetText(), "");
  EXPECT_EQ(&ResPropertiesForm(), &form);

  auto pick = [&](const char* expectedText, const char* radio, int result) {
    dialogs.ExpectModal("TResProperties", [=](TFormPresenter& f) {
      EXPECT_EQ(static_cast<TResProperties&>(f).GetText(), expectedText);
      f.Form().CheckRadio(radio);
      f.Form().Get<TSpinEditState>("tsDigitalInputs_ID").SetValue(3);
      f.Click(result == ModalResult::Ok ? "Button1" : "Button2");
    });
    owner.Click("EffectActionsLV.lrEditButton");
  };
  pick("", "tsDigitalInputs_RB3", ModalResult::Ok);
  EXPECT_EQ(owner.Handler.GetText(), "digital input 3 is closed");
  EXPECT_EQ(owner.Frame.Controls().lrEditField->Text, "digital input 3 is closed");
  // Cancel keeps the text, though the form's own text changed.
  pick("digital input 3 is closed", "tsDigitalInputs_RB1", ModalResult::Cancel);
  EXPECT_EQ(owner.Handler.GetText(), "digital input 3 is closed");

  owner.Click("EffectActionsLV.lrDeleteButton");
  EXPECT_EQ(owner.Handler.GetText(), "");
  EXPECT_EQ(owner.Frame.Controls().lrEditField->Text, "");
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
