// Encode and decode of every action type in both encodings, and the name lookup.
// After the run, the slowest type of each family is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "messages/action_registry.h"
#include "messages/actions/act_system.h"
#include "messages/actions/action_samples.h"
#include "messages/tavi_message.h"

using namespace TaviAPI_Namespace;

namespace {

void RoundTripBinary(benchmark::State& state, const TActionSample* sample) {
    CAction* action = sample->MakeAction();
    uint8_t area[4096];
    for (auto _ : state) {
        int32_t error = 0, used = 0;
        CTaviMessage::WriteBinary(action, area, sizeof area, error, used);
        CTaviMessage* back = CTaviMessage::CreateFromBinary(area, used, error, used);
        if (back == nullptr) state.SkipWithError("binary read failed");
        else back->Release();
    }
    action->Release();
}

void RoundTripText(benchmark::State& state, const TActionSample* sample) {
    CAction* action = sample->MakeAction();
    char area[4096];
    for (auto _ : state) {
        int32_t error = 0, used = 0;
        CTaviMessage::WriteText(action, area, sizeof area, error, used);
        CTaviMessage* back = CTaviMessage::CreateFromText(area, used, error, used);
        if (back == nullptr) state.SkipWithError("text read failed");
        else back->Release();
    }
    action->Release();
}

// The text form only, of a custom action with a text of the given length (the
// server's path for every action it passes on).
void WriteTextCustom(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    CAction* action = new CActCustomAction(7, text.c_str());
    char area[4096];
    for (auto _ : state) {
        int32_t error = 0, used = 0;
        CTaviMessage::WriteText(action, area, sizeof area, error, used);
        benchmark::DoNotOptimize(area);
    }
    action->Release();
}

void NameLookup(benchmark::State& state) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) names.emplace_back(g_ActionSamples[i].Name);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ActionTypeFromName(names[i].c_str()));
        if (++i == names.size()) i = 0;
    }
}

// Console output as usual, and the slowest run of each family at the end.
class SlowestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            std::string family = name.substr(0, name.find('/'));
            double ns = run.GetAdjustedRealTime();
            auto& slowest = slowest_[family];
            if (ns > slowest.second) slowest = {name, ns};
        }
    }
    void PrintSlowest() const {
        for (const auto& [family, run] : slowest_)
            std::printf("slowest %s: %s (%.0f ns)\n", family.c_str(), run.first.c_str(), run.second);
    }

private:
    std::map<std::string, std::pair<std::string, double>> slowest_;
};

}  // namespace

int main(int argc, char** argv) {
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample* sample = &g_ActionSamples[i];
        benchmark::RegisterBenchmark((std::string("binary/") + sample->Name).c_str(), RoundTripBinary, sample);
        benchmark::RegisterBenchmark((std::string("text/") + sample->Name).c_str(), RoundTripText, sample);
    }
    benchmark::RegisterBenchmark("write_text/CustomAction", WriteTextCustom)->Arg(10)->Arg(100)->Arg(400);
    benchmark::RegisterBenchmark("name_lookup", NameLookup);
    benchmark::Initialize(&argc, argv);
    SlowestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSlowest();
    benchmark::Shutdown();
    return 0;
}
