// QMakroPlayer's trace file.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <unordered_set>

#include "base/ini_file.h"
#include "base/profile_file.h"
#include "compat/file_util.h"
#include "compat/text_file.h"
#include "compat/utf8.h"
#include "tools/testclient/macro/action_texts.h"
#include "tools/testclient/macro/macro_player.h"

namespace testclient {

namespace {

// What the section list and each value are read into, with their NULs.
constexpr size_t kSectionListBuffer = 16384;
constexpr size_t kValueBuffer = 2048;

// The section names that a list buffer of kSectionListBuffer characters takes
// (each name and its NUL, then the closing NUL).
std::vector<std::string> ListedSections(const TProfileFile& file) {
  std::vector<std::string> names;
  size_t used = 1;
  for (std::string& name : file.SectionNames()) {
    used += name.size() + 1;
    if (used > kSectionListBuffer) break;
    names.push_back(std::move(name));
  }
  return names;
}

std::string ReadValue(const TProfileFile& file, const std::string& section, const std::string& key,
                      const std::string& fallback) {
  return std::string(compat::Utf8Prefix(file.ReadString(section, key, fallback), kValueBuffer - 1));
}

// A whole decimal integer; false for anything else.
bool ReadInteger(const std::string& text, int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (end - begin > 1 && begin[0] == '+' && begin[1] != '-') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  return error == std::errc() && stop == end && begin != end;
}

}  // namespace

std::string ReadTraceFile(const std::string& fileName, TProfileFile& file, size_t limit) {
  std::string text;
  int err = 0;
  const compat::TextRefusal refusal = compat::ReadTextFile(fileName, limit, text, true, &err);
  // A missing file is an empty one, as the profile functions read it.
  const bool missing = refusal == compat::TextRefusal::kUnreadable && err == ENOENT;
  if (refusal != compat::TextRefusal::kNone && !missing) return compat::TextRefusalText(refusal, limit, err);
  if (const size_t line = compat::FirstLineWithNul(text)) return compat::NulLineText(line);
  file.Parse(text);
  file.SetPath(fileName);
  return {};
}

std::string QMakroPlayer::Save(const std::string& fileName) {
  try {
    TProfileFile file;
    if (!ReadTraceFile(fileName, file).empty()) {
      // Nothing of a file that is gone, too large or no trace file is kept.
      file = TProfileFile();
      file.SetPath(fileName);
    }
    for (const std::string& section : file.SectionNames()) file.EraseSection(section);
    CAutoCriticalSection lock(Lock);
    for (const auto& [key, trace] : Traces) {
      const std::string& section = trace.Name;
      file.WriteString(section, "Name", trace.Name);
      file.WriteString(section, "StartBy", ActionToText(trace.StartBy));
      file.WriteString(section, "StopBy", ActionToText(trace.StopBy));
      file.WriteString(section, "Retrigger", trace.Retrigger ? "1" : "0");
      for (size_t n = 0; n < trace.Actions.size(); ++n) {
        const QMakroPlayerAction& action = trace.Actions[n];
        file.WriteString(section, "Action" + std::to_string(n + 1),
                         std::to_string(action.Delay) + ";" + ActionToText(action.Action));
      }
    }
    lock.Leave();
    if (!compat::ReplaceFile(fileName, file.Text())) return compat::FileErrorText(fileName, errno);
    return {};
  } catch (const std::exception& error) {
    return fileName + ": " + error.what();
  } catch (...) {
    return fileName + ": the traces were not written";
  }
}

void QMakroPlayer::Load(const std::string& fileName) {
  TProfileFile file;
  if (ReadTraceFile(fileName, file).empty()) Load(file);
}

void QMakroPlayer::Load(const TProfileFile& file) {
  try {
    CAutoCriticalSection lock(Lock);
    const std::vector<std::string> sections = ListedSections(file);
    std::unordered_set<std::string> listed;
    for (const std::string& section : sections) listed.insert(FoldedName(section));
    std::erase_if(Traces, [&listed](const auto& entry) { return listed.count(FoldedName(entry.first)) == 0; });
    for (const std::string& section : sections) {
      QMakroPlayerTrace trace;
      trace.Name = ReadValue(file, section, "Name", section);
      trace.StartBy = TextToMatchAction(ReadValue(file, section, "StartBy", ""));
      trace.StopBy = TextToMatchAction(ReadValue(file, section, "StopBy", ""));
      int32_t retrigger = 0;
      trace.Retrigger = ReadInteger(ReadValue(file, section, "Retrigger", ""), retrigger) && retrigger != 0;
      for (int n = 1;; ++n) {
        const std::string value = ReadValue(file, section, "Action" + std::to_string(n), "");
        if (value.empty()) break;
        QMakroPlayerAction action;
        if (ParseActionLine(value, action)) trace.Actions.push_back(std::move(action));
      }
      std::stable_sort(trace.Actions.begin(), trace.Actions.end(),
                       [](const QMakroPlayerAction& a, const QMakroPlayerAction& b) { return a.Delay < b.Delay; });
      const auto existing = Traces.find(trace.Name);
      if (existing != Traces.end()) {
        trace.StartTime = existing->second.StartTime;
        trace.NextIndex = existing->second.NextIndex;
      }
      const std::string name = trace.Name;
      Traces[name] = std::move(trace);
    }
  } catch (...) {
    // As the profile functions: no outcome is reported.
  }
}

}  // namespace testclient
