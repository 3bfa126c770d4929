// The layout check of the Qt checks: a shown window's controls (widgets named
// by their control) walked on every page of its page controls, each failure
// named by form and control:
// - a visible control smaller than its minimum size hint;
// - two sibling controls that overlap, a control outside its parent;
// - a caption wider than its control (labels, buttons, check boxes, radio
//   buttons, group titles, tabs, list and grid column headers);
// - a form more than 8 pixels off its design size times the window's design
//   scale, where the table of design sizes (form_sizes.tsv) has the form.
// CheckRegisteredForms makes every form of a registry, shows each offscreen
// and checks it; its failures are compared with the known faults
// (form_layout_known_faults.tsv): what is new, and what is listed but gone.
#pragma once

#include <QSize>

#include <map>
#include <string>
#include <vector>

class QWidget;
class TFormRegistry;

struct TLayoutFailure {
  std::string Form;
  std::string Control;  // "" for the form itself
  std::string What;
  std::string Text() const { return Form + ": " + (Control.empty() ? std::string("(form)") : Control) + ": " + What; }
};

// The design client sizes by form name (form_sizes.tsv, or the file named).
std::map<std::string, QSize> DesignSizes(const std::string& path = {});

// Checks the shown window of the form; design: its design size, empty for none.
std::vector<TLayoutFailure> CheckFormLayout(QWidget& window, const std::string& form, QSize design = {});

// Makes every form of the registry, shows each (its showing started as the
// program would, with scripted dialog services: a form that asks for a dialog
// while it shows is checked as it stands) and checks it with its design size.
std::vector<TLayoutFailure> CheckRegisteredForms(TFormRegistry& forms, const std::vector<std::string>& order = {});

// The verdict on a program's failures against the known faults of its forms:
// every failure of a form and control that the list does not hold, and every
// listed fault of these forms that no longer occurs; empty when they agree.
// Writes the failures to <build>/screenshots/form_layout/<program>.txt as well.
std::vector<std::string> CompareWithKnownFaults(const std::string& program, const std::vector<TLayoutFailure>& failures,
                                                const std::vector<std::string>& forms);

// The two in one for a program's Qt check: its registry's forms checked and
// compared; one line per disagreement, "" when there is none.
std::string FormLayoutVerdict(const std::string& program, TFormRegistry& forms, const std::vector<std::string>& order = {});

// The same for one shown window of a form that the program makes per use,
// outside its registry (the failures go to <build>/screenshots/form_layout/<record>.txt).
std::string ShownFormVerdict(const std::string& record, QWidget& window, const std::string& form);
// The same, the form named by the window (the host names it after its form),
// its failures recorded as "<form>.txt".
std::string ShownFormVerdict(QWidget& window);
