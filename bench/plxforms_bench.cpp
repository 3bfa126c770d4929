// Store and read of platform actions in their binary image and text form,
// beside the message model's binary and text transfer buffers writing and
// reading a CustomAction of similar size, in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "messages/actions/act_system.h"
#include "messages/tavi_message.h"
#include "platform/actions/model/action.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/catalogue_names.h"
#include "platform/actions/model/text_form.h"

using namespace PlxPLC;

namespace {

void Seed() {
  static bool seeded = false;
  if (seeded) return;
  seeded = true;
  TPlxActionRef entry(new TPlxActionInternalInfo(u"ZoomIn", 1107, 5, 0));
  entry->AddParameter({u"Camera", pvtMediaChannel, pdPTZHead, 5, 0, 0});
  entry->AddParameter({u"Speed", pvtInt32, pdUnavailable, 5, 0, 0});
  TPlxActionCatalogue::Instance().AddAction(entry);
}

// range 0: ZoomIn with its two parameters; range 1: an action with 20 parameters.
TPlxAction* MakeAction(int64_t which) {
  Seed();
  auto* action = new TPlxAction(which == 0 ? u"ZoomIn" : u"Twenty", true);
  const TMediaChannelID gate{12, u"Gate camera", 3};
  action->SetMediaChannelParameter(u"Camera", &gate);
  action->SetInt32Parameter(u"Speed", 5);
  if (which == 1) {
    for (int i = 0; i < 18; ++i) {
      const std::u16string name = u"Parameter" + std::u16string(1, static_cast<char16_t>(u'A' + i));
      if (i % 3 == 0) action->SetStringParameter(name.c_str(), u"some text");
      if (i % 3 == 1) action->SetInt32Parameter(name.c_str(), i * 1000);
      if (i % 3 == 2) {
        const double value = i * 0.25;
        action->SetDoubleParameter(name.c_str(), &value);
      }
    }
  }
  return action;
}

void PlxBinary(benchmark::State& state) {
  TPlxAction* action = MakeAction(state.range(0));
  std::vector<uint8_t> area(4096);
  for (auto _ : state) {
    TPlxBinaryWriter writer(area.data(), static_cast<int64_t>(area.size()));
    action->StoreToBinary(writer);
    int32_t consumed = 0;
    TPlxAction* back = ReadBinaryMessage(area.data(), static_cast<int32_t>(writer.Needed()), 0, true, &consumed);
    if (back == nullptr)
      state.SkipWithError("binary read failed");
    else
      back->Release();
  }
  action->Release();
}

void PlxText(benchmark::State& state) {
  TPlxAction* action = MakeAction(state.range(0));
  for (auto _ : state) {
    TPlxTextWriter writer;
    action->StoreToText(writer);
    int32_t consumed = 0;
    TPlxAction* back =
        ReadTextMessage(writer.text.data(), static_cast<int32_t>(writer.text.size()), 0, true, &consumed);
    if (back == nullptr)
      state.SkipWithError("text read failed");
    else
      back->Release();
  }
  action->Release();
}

// A CustomAction with a text as long as the platform action's text form.
TaviAPI_Namespace::CAction* MakeCustomAction(int64_t which) {
  TPlxAction* action = MakeAction(which);
  TPlxTextWriter writer;
  action->StoreToText(writer);
  action->Release();
  const std::string text(writer.text.size(), 'x');
  return new TaviAPI_Namespace::CActCustomAction(7, text.c_str());
}

void MessageBinary(benchmark::State& state) {
  TaviAPI_Namespace::CAction* action = MakeCustomAction(state.range(0));
  uint8_t area[4096];
  for (auto _ : state) {
    int32_t error = 0, used = 0;
    TaviAPI_Namespace::CTaviMessage::WriteBinary(action, area, sizeof area, error, used);
    TaviAPI_Namespace::CTaviMessage* back = TaviAPI_Namespace::CTaviMessage::CreateFromBinary(area, used, error, used);
    if (back == nullptr)
      state.SkipWithError("binary read failed");
    else
      back->Release();
  }
  action->Release();
}

void MessageText(benchmark::State& state) {
  TaviAPI_Namespace::CAction* action = MakeCustomAction(state.range(0));
  char area[4096];
  for (auto _ : state) {
    int32_t error = 0, used = 0;
    TaviAPI_Namespace::CTaviMessage::WriteText(action, area, sizeof area, error, used);
    TaviAPI_Namespace::CTaviMessage* back = TaviAPI_Namespace::CTaviMessage::CreateFromText(area, used, error, used);
    if (back == nullptr)
      state.SkipWithError("text read failed");
    else
      back->Release();
  }
  action->Release();
}

}  // namespace

// Argument 0: ZoomIn; 1: twenty parameters.
BENCHMARK(PlxBinary)->Arg(0)->Arg(1);
BENCHMARK(PlxText)->Arg(0)->Arg(1);
BENCHMARK(MessageBinary)->Arg(0)->Arg(1);
BENCHMARK(MessageText)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
