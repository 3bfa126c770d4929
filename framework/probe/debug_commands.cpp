// Commands for debug output lines, their outputs, and the event log.
#include <cstdlib>
#include <iostream>
#include <string>

#include "framework/base/debug_out.h"
#include "framework/base/deliverable.h"
#include "framework/base/event_log.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

using Zantor::AnsiToWide;

// "-" stands for no source.
const char* Source(const std::string& text) {
  return text == "-" ? nullptr : text.c_str();
}

void WriteLine(const std::string& source, const std::string& level, const std::string& mask,
               const std::string& text) {
  Zantor::DebugOut line(Source(source), static_cast<int32_t>(ToInt(level)), static_cast<int32_t>(ToInt(mask)));
  line << Unescape(text);
}

// debugout <source|-> <level> <mask> <text> [file]: one line; with a file the
// file output is added and opened first.
void DebugOutLine(const Args& args) {
  NeedArgs(args, 4);
  if (args.size() > 4) {
    Zantor::DebugOutStreamer* streamer = Zantor::DebugOutStreamer::Instance();
    streamer->SetOutputTypes(Zantor::kOutputFile, Zantor::DebugOutStreamer::kAddTypes);
    if (!streamer->SetOutputFile(AnsiToWide(args[4]))) std::cout << "file false\n";
  }
  WriteLine(args[0], args[1], args[2], args[3]);
}

// outputs <step>...: set:MASK:MODE, file:PATH, line:SOURCE:LEVEL:MASK:TEXT,
// lines:COUNT:SOURCE:LEVEL:MASK, flush:MASK (an empty line), state.
void Outputs(const Args& args) {
  Zantor::DebugOutStreamer* streamer = Zantor::DebugOutStreamer::Instance();
  for (const std::string& step : args) {
    const std::string kind = step.substr(0, step.find(':'));
    if (kind == "set") {
      const Args p = SplitStep(step, 3);
      std::cout << "mask " << streamer->SetOutputTypes(static_cast<int32_t>(ToInt(p[1])), static_cast<int32_t>(ToInt(p[2])))
                << "\n";
    } else if (kind == "file") {
      std::cout << "file " << (streamer->SetOutputFile(AnsiToWide(SplitStep(step, 2)[1])) ? "true" : "false") << "\n";
    } else if (kind == "line") {
      const Args p = SplitStep(step, 5);
      WriteLine(p[1], p[2], p[3], p[4]);
    } else if (kind == "lines") {
      const Args p = SplitStep(step, 5);
      const int64_t count = ToInt(p[1]);
      for (int64_t i = 0; i < count; ++i) WriteLine(p[2], p[3], p[4], "line " + std::to_string(i));
    } else if (kind == "flush") {
      Zantor::DebugOut line("PROBE", Zantor::kDebugOutError, static_cast<int32_t>(ToInt(SplitStep(step, 2)[1])));
      line.Flush();
    } else if (kind == "state") {
      std::cout << "streamers";
      const char* separator = " ";
      for (int32_t type : streamer->StreamerTypes()) {
        std::cout << separator << type;
        separator = ",";
      }
      auto entries = streamer->History().Entries();
      std::cout << " active " << streamer->ActiveMask() << " history " << entries.size() << " count "
                << streamer->History().Count();
      if (!entries.empty()) std::cout << " last " << Zantor::WideToAnsi(entries.back().text);
      std::cout << "\n";
    } else {
      throw UsageError("unknown step: " + step);
    }
  }
  std::cout.flush();
}

// eventlog <level> <text>: one report through the process-wide writer.
void EventLogReport(const Args& args) {
  NeedArgs(args, 2);
  const bool written =
      Zantor::GetEventLog()->Report(AnsiToWide(Unescape(args[1])), static_cast<int32_t>(ToInt(args[0])));
  std::cout << (written ? "true" : "false") << "\n";
}

// A line written while the program's static objects are made, before the
// framework has finished loading (HALCYRA_PROBE_STATIC_LINE names its text).
struct StaticLine {
  StaticLine() {
    const char* text = std::getenv("HALCYRA_PROBE_STATIC_LINE");
    if (text == nullptr) return;
    if (const char* name = std::getenv("HALCYRA_ZANTOR_DELIVERABLE")) Zantor::SelectDeliverable(name);
    Zantor::DebugOut line("PROBE", Zantor::kDebugOutError);
    line << text;
  }
};
__attribute__((init_priority(200))) const StaticLine static_line;

const Command kCommands[] = {
    {"debugout", "<source|-> <level> <mask> <text> [file]", DebugOutLine},
    {"outputs", "<set:MASK:MODE|file:PATH|line:SRC:LEVEL:MASK:TEXT|lines:N:SRC:LEVEL:MASK|flush:MASK|state>...",
     Outputs},
    {"eventlog", "<level> <text>", EventLogReport},
};

const ProbeCommands registration(kCommands);

}  // namespace

}  // namespace zantor_probe
