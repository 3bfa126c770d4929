// TaviText's paste of text codes into a text page, timed at 1x, 4x and 16x:
// a clipboard of many "%I" (refused as too long, which the paste finds
// first), and one of many references to an empty macro, which shrink to a
// preview that fits (the whole text is expanded and searched for macros with
// codes; the entry then refuses the text, too long for it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dialogs/common/scripted_dialog_services.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/tavitext_forms.h"

namespace {

// The program with new settings, its input text page shown with the first entry selected.
struct TPastePage {
  TPastePage() {
    char folder[] = "/tmp/tavitext-paste-bench-XXXXXX";
    if (mkdtemp(folder) != nullptr) setenv("HALCYRA_REGISTRY", folder, 1);
    Main().Execute("ActNew");
    Main().Click(tavitext::TMainForm::kViewItems[0]);
    Main().SelectItem(tavitext::TMainForm::kLists[0], 0);
    Main().Form().ActiveControl = tavitext::TMainForm::kLists[0];
  }
  tavitext::TMainForm& Main() { return program.MainForm(); }

  TScriptedDialogServices dialogs;
  tavitext::TTaviTextProgram program;
};

void Paste(benchmark::State& state, const std::string& code, const std::string& message) {
  TPastePage page;
  std::string clipboard;
  for (int64_t n = 0; n < state.range(0); ++n) clipboard += code;
  page.dialogs.Clipboard = clipboard;
  for (auto _ : state) {
    page.dialogs.ExpectMessage("", message, ModalResult::Ok);
    page.Main().Execute("EditPaste1");
  }
  if (!page.dialogs.Problems().empty()) state.SkipWithError(page.dialogs.Problems().c_str());
  state.counters["bytes"] = static_cast<double>(clipboard.size());
}

void BM_PasteCodesTooLong(benchmark::State& state) {
  Paste(state, "%I", "Cannot paste text from cliboard. The text is too long");
}
BENCHMARK(BM_PasteCodesTooLong)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

void BM_PasteReferencesToAnEmptyMacro(benchmark::State& state) {
  Paste(state, "%001%", "The text exceeds the maximum length of 63 characters");
}
BENCHMARK(BM_PasteReferencesToAnEmptyMacro)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
