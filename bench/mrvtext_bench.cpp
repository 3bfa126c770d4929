// The Mrv action text conversions of a SetupChanged action with its ten
// parameters, beside the action model's text form reader and writer on the
// same action, in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/model/action.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/mrvtext/mrv_maps.h"

using namespace PlxPLC;

namespace {

constexpr char16_t kMrvText[] =
    u"SetupChanged(\"admin\", \"pc1\", \"2024/03/05 12:00:00,000 GMT+01:00\", 2, { 12, \"Door\" }, 1, "
    u"Details: \"camera 12 renamed\", ClientHost: \"ws1\", ClientType: 3, ClientAccount: \"operator\")";

// The restored action, one reference, after the catalogue and maps are built.
TPlxAction* Restored() {
  static const bool ready = [] {
    BuildActionCatalogue(TPlxActionCatalogue::Instance());
    InitializeMrvTextMaps();
    return true;
  }();
  (void)ready;
  return static_cast<TPlxAction*>(RestoreFromMrvText(kMrvText));
}

std::u16string PlatformTextOf(TPlxAction& action) {
  TPlxTextWriter writer;
  action.StoreToText(writer);
  return writer.text;
}

void MrvRestore(benchmark::State& state) {
  Restored()->Release();
  for (auto _ : state) {
    IPlavikAction* action = RestoreFromMrvText(kMrvText);
    benchmark::DoNotOptimize(action);
    action->Release();
  }
  state.SetItemsProcessed(state.iterations());
}

void MrvDescribe(benchmark::State& state) {
  TPlxAction* action = Restored();
  for (auto _ : state) benchmark::DoNotOptimize(DescribeAsMrvText(*action));
  state.SetItemsProcessed(state.iterations());
  action->Release();
}

void PlatformRead(benchmark::State& state) {
  TPlxAction* action = Restored();
  const std::u16string text = PlatformTextOf(*action);
  action->Release();
  for (auto _ : state) {
    TPlxAction* read = ParseTextMessage(text, kClassAction, true, nullptr);
    benchmark::DoNotOptimize(read);
    read->Release();
  }
  state.SetItemsProcessed(state.iterations());
}

void PlatformWrite(benchmark::State& state) {
  TPlxAction* action = Restored();
  for (auto _ : state) benchmark::DoNotOptimize(PlatformTextOf(*action));
  state.SetItemsProcessed(state.iterations());
  action->Release();
}

BENCHMARK(MrvRestore);
BENCHMARK(PlatformRead);
BENCHMARK(MrvDescribe);
BENCHMARK(PlatformWrite);

}  // namespace

BENCHMARK_MAIN();
