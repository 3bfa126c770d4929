#include "tools/tavitext/tavitext_forms.h"

#include "tools/tavitext/about_form.h"
#include "tools/tavitext/edit_position_form.h"
#include "tools/tavitext/edit_text_form.h"
#include "tools/tavitext/io_progress_form.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/makro_list.h"
#include "tools/tavitext/non_visuals.h"
#include "tools/tavitext/options_forms.h"
#include "tools/tavitext/print_form.h"
#include "tools/tavitext/send_form.h"
#include "tools/tavitext/send_module.h"
#include "tools/tavitext/send_progress_form.h"
#include "tools/tavitext/table_printer.h"

namespace tavitext {

void RegisterTaviTextForms(TFormRegistry& registry, TTaviTextContext& context) {
  registry.Register("TMainForm", [&context] { return std::make_unique<TMainForm>(context); });
  registry.Register("TMakrolist", [&context] {
    auto form = std::make_unique<TMakrolist>();
    context.MacroChooser = form.get();
    return form;
  });
  registry.Register("TEditTextForm", [&context] {
    auto form = std::make_unique<TEditTextForm>(context);
    context.TextEditor = form.get();
    return form;
  });
  registry.Register("TAboutForm", [&context] {
    auto form = std::make_unique<TAboutForm>();
    context.About = form.get();
    return form;
  });
  registry.Register("TPrintForm", [&context] {
    auto form = std::make_unique<TPrintForm>(context.PrintCopies);
    context.Print = form.get();
    return form;
  });
  registry.Register("TEditPositionForm", [&context] {
    auto form = std::make_unique<TEditPositionForm>();
    context.PositionEditor = form.get();
    return form;
  });
  registry.Register("TSizeForm", [&context] {
    auto form = std::make_unique<TSizeForm>();
    context.SizeForm = form.get();
    return form;
  });
  registry.Register("TSpecialTextForm", [&context] {
    auto form = std::make_unique<TSpecialTextForm>();
    context.SpecialTextForm = form.get();
    return form;
  });
  registry.Register("TSendForm", [&context] {
    auto form = std::make_unique<TSendForm>();
    context.SendDialog = form.get();
    return form;
  });
  if (context.SendModule)
    registry.Register("TSendProgressForm", [&context] {
      auto form = std::make_unique<TSendProgressForm>(context.Document, *context.SendModule);
      context.SendProgress = form.get();
      return form;
    });
  registry.Register("TIOProgressForm", [&context] {
    auto form = std::make_unique<TIOProgressForm>(context.IOModule);
    context.Progress = form.get();
    return form;
  });
}

TTaviTextProgram::TTaviTextProgram() : TTaviTextProgram(std::make_unique<TSerialSendPort>()) {}

TTaviTextProgram::TTaviTextProgram(std::unique_ptr<ISendPort> port)
    : SendPort(std::move(port)), SendModule(std::make_unique<TSendModule>(Context.Document, *SendPort)) {
  Context.SendModule = SendModule.get();
  RegisterTaviTextForms(Forms, Context);
  Forms.CreateAll({"TMainForm", "TMakrolist", "TEditTextForm", "TAboutForm"});
  NonVisuals = std::make_unique<TNonVisuals>(MainForm());
  Context.NonVisuals = NonVisuals.get();
  Forms.CreateAll({"TPrintForm", "TIOProgressForm", "TEditPositionForm", "TSizeForm", "TSpecialTextForm",
                   "TSendForm", "TSendProgressForm"});
  Context.PrintCommand = [this] {
    const compat::CalendarTime now = Context.TextClock();
    PrintChosenTables(Context.Document, *Context.Print, Context.PrintCopies, {now.year, now.month, now.day});
  };
}

TTaviTextProgram::~TTaviTextProgram() = default;

TMainForm& TTaviTextProgram::MainForm() const { return *Forms.FindAs<TMainForm>("TMainForm"); }

}  // namespace tavitext
