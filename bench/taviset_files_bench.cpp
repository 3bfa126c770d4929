// TaviSet's readers of files the user picks, timed at 1x, 4x and 16x: the
// registry editor's "Import Halcyra File" of a setup whose root key holds many
// values (read, tree built, the values shown in the grid), and "Add standard
// holidays" of a definition file with many holidays (merged into the list,
// sorted once). The values' names ascend, so the tree's own inserts cost the
// same at every size; the holidays come in shuffled name order.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "dialogs/common/regional_settings.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/string_grid_state.h"
#include "setup/calendar/holidays_form.h"
#include "setup/toolkit/registry/registry_editor.h"
#include "setup/toolkit/registry/value_editors.h"
#include "setupmodel/registry.h"

namespace {

std::string TempFile(const char* tag) {
  char name[64];
  std::snprintf(name, sizeof name, "/tmp/taviset-files-bench-%d-%s", static_cast<int>(getpid()), tag);
  return name;
}

std::string SetFileWithValues(int count) {
  TQsmRegistry tree("Halcyra Parameters");
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "V%07d", i);
    tree.Root().WriteString(name, "some value");
  }
  TRegMemoryStream stream;
  tree.Write(stream);
  const std::string path = TempFile(("values-" + std::to_string(count) + ".set").c_str());
  std::ofstream(path, std::ios::binary) << stream.Written();
  return path;
}

void BM_RegistryEditorImport(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string path = SetFileWithValues(count);
  TScriptedDialogServices dialogs;
  TFixedRegionalSettings regional{"en_US"};
  const IRegionalSettings* former = SetRegionalSettings(&regional);
  TEditValueDlg integer;
  TEditBoolDlg boolean;
  TEditDateTimeDlg dateTime;
  TEditStringDlg text;
  TEditBinaryDlg binary;
  bool halcyra = true;
  auto tree = std::make_unique<TQsmRegistry>("Halcyra Parameters");
  TRegistryEditorDlg editor(halcyra, tree, TRegistryValueEditors{integer, boolean, dateTime, text, binary});
  editor.BeginShow(true);
  for (auto _ : state) {
    dialogs.ExpectOpenFile(path, 1);
    editor.Click("ImportHalcyraFile");
  }
  if (editor.Form().Get<TStringGridState>("KeyList").RowCount() != count + 1) state.SkipWithError("the grid lacks rows");
  if (!dialogs.Problems().empty()) state.SkipWithError(dialogs.Problems().c_str());
  SetRegionalSettings(former);
  state.counters["bytes"] = static_cast<double>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg());
  std::remove(path.c_str());
}
BENCHMARK(BM_RegistryEditorImport)->Arg(12500)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

std::string HolidayFile(int count) {
  std::string text = "[Settings]\r\nDescription=Bench\r\nVersion=65536\r\n";
  char section[64];
  for (int i = 0; i < count; ++i) {
    // A permutation of 0..count-1: the names arrive out of order.
    const long shuffled = (static_cast<long>(i) * 7919) % count;
    std::snprintf(section, sizeof section, "[H%06ld]\r\nFixedDay=%d\r\n", shuffled, 1 + i % 28);
    text += section;
  }
  const std::string path = TempFile(("holidays-" + std::to_string(count) + ".hdf").c_str());
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void BM_AddStandardHolidays(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string path = HolidayFile(count);
  TScriptedDialogServices dialogs;
  int imported = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TTimeRanges model;
    auto form = std::make_unique<THolidaysModel>(model);
    form->Create();
    form->BeginShow(true);
    state.ResumeTiming();
    form->ImportHolidayDefinitions(path);
    state.PauseTiming();
    imported = form->WorkingList().Count();
    form.reset();
    state.ResumeTiming();
  }
  if (imported != count) state.SkipWithError("holidays missing");
  if (!dialogs.Problems().empty()) state.SkipWithError(dialogs.Problems().c_str());
  state.counters["bytes"] = static_cast<double>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg());
  std::remove(path.c_str());
}
// 32,000 compact holidays still fit the reader's 1 MB.
BENCHMARK(BM_AddStandardHolidays)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
