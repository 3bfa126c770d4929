// The outside view of the platform action library: builds the process-wide
// catalogue once and writes its sections as UTF-8 lines, fields joined by TAB.
//
//   plxactions-probe catalogue SECTION [--native on|off] [--from I] [--to J]
//   plxactions-probe mrv-steps
//   plxactions-probe mrv-restore < Mrv action texts
//   plxactions-probe mrv-describe < platform texts
//
// Sections: classes, actions, parameters, texts, generic, eventfields,
// enumtypes, enumvalues. --from and --to limit parameters and texts to the
// actions of those internal indexes.
//
// mrv-steps: one line per restore map key in construction order: place, key,
// created action, restore steps, description steps ("none" without
// description entry), special ("-" for none), in the tables' notation.
// mrv-restore: per line the platform text of the restored action, or "-".
// mrv-describe: per line the Mrv text of the action the platform text reader
// reads, or "-". A failure writes "!" and its message; the next line follows.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "framework/base/text_convert.h"
#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/model/action.h"
#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/mrvtext/action_builder.h"
#include "platform/actions/mrvtext/mrv_entries.h"
#include "platform/actions/mrvtext/mrv_maps.h"

namespace PlxPLC {
namespace {

constexpr char kUsage[] =
    "usage: plxactions-probe catalogue classes|actions|parameters|texts|generic|eventfields|enumtypes|enumvalues"
    " [--native on|off] [--from I] [--to J]\n"
    "       plxactions-probe mrv-steps|mrv-restore|mrv-describe\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

class TLine {
 public:
  TLine& operator<<(std::u16string_view text) { return Field(Zantor::WideToUtf8(text)); }
  TLine& operator<<(const std::string& text) { return Field(text); }
  TLine& operator<<(int64_t number) { return Field(std::to_string(number)); }
  ~TLine() {
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), stdout);
  }

 private:
  TLine& Field(const std::string& text) {
    if (!first_) line_ += '\t';
    first_ = false;
    line_ += text;
    return *this;
  }
  std::string line_;
  bool first_ = true;
};

TPlxActionCatalogue& ProcessCatalogue() {
  static TPlxActionCatalogue& catalogue = [](TPlxActionCatalogue& built) -> TPlxActionCatalogue& {
    BuildActionCatalogue(built);
    return built;
  }(TPlxActionCatalogue::Instance());
  return catalogue;
}

struct TOptions {
  int64_t from = 0;
  int64_t to = INT64_MAX;
};

void ParameterWords(TLine& line, const TPlxParameterInternalInfo& parameter) {
  line << parameter.ValueType() << parameter.Domain() << parameter.PriorityLevel() << parameter.EnumType()
       << parameter.EventFields();
}

void Texts(TLine& line, const TPlxBaseNameInfo& entry) { line << entry.DisplayNameW() << entry.DescriptionW(); }

void Classes(const TPlxActionCatalogue& catalogue, const TOptions&) {
  for (const TPlxActionClassRef& entry : catalogue.ActionClasses()) {
    TLine line;
    line << entry->Code() << entry->NameW() << entry->Priority();
    Texts(line, *entry);
  }
}

void Actions(const TPlxActionCatalogue& catalogue, const TOptions&) {
  for (const TPlxActionRef& entry : catalogue.Actions()) {
    TLine line;
    line << entry->InternalIndex() << entry->NameW() << entry->Code();
    if (entry->ActionClass()) {
      line << entry->ActionClass()->Code();
    } else {
      line << std::string("-");
    }
    line << entry->Priority();
  }
}

// The actions of indexes from to to.
void ForActions(const TPlxActionCatalogue& catalogue, const TOptions& options,
                const std::function<void(const TPlxActionInternalInfo&)>& visit) {
  for (const TPlxActionRef& entry : catalogue.Actions()) {
    if (entry->InternalIndex() >= options.from && entry->InternalIndex() <= options.to) visit(*entry);
  }
}

void Parameters(const TPlxActionCatalogue& catalogue, const TOptions& options) {
  ForActions(catalogue, options, [](const TPlxActionInternalInfo& action) {
    for (const TPlxParameterInternalInfo& parameter : action.Parameters()) {
      TLine line;
      line << action.NameW() << parameter.NameW();
      ParameterWords(line, parameter);
    }
  });
}

void ActionTexts(const TPlxActionCatalogue& catalogue, const TOptions& options) {
  ForActions(catalogue, options, [](const TPlxActionInternalInfo& action) {
    {
      TLine line;
      line << action.NameW();
      Texts(line, action);
    }
    for (const TPlxParameterInternalInfo& parameter : action.Parameters()) {
      TLine line;
      line << action.NameW() + u"." + parameter.NameW();
      Texts(line, parameter);
    }
  });
}

void ParameterLine(const TPlxParameterInternalInfo& parameter, std::optional<std::u16string_view> owner) {
  TLine line;
  if (owner) line << *owner;
  line << parameter.NameW();
  ParameterWords(line, parameter);
  Texts(line, parameter);
}

void Generic(const TPlxActionCatalogue& catalogue, const TOptions&) {
  for (const TPlxParameterRef& entry : catalogue.GenericParameters()) ParameterLine(*entry, std::nullopt);
}

void EventFields(const TPlxActionCatalogue& catalogue, const TOptions&) {
  const TPlxActionRef entry = catalogue.GeneralEventInfo();
  if (!entry) return;
  for (const TPlxParameterInternalInfo& parameter : entry->Parameters()) ParameterLine(parameter, entry->NameW());
}

void EnumTypes(const TPlxActionCatalogue& catalogue, const TOptions&) {
  for (const auto& [name, code] : catalogue.EnumTypes()) TLine() << name << code;
}

void EnumValues(const TPlxActionCatalogue& catalogue, const TOptions&) {
  for (const TPlxEnumRef& entry : catalogue.EnumValues()) {
    TLine line;
    line << entry->EnumType() << entry->Value() << entry->NameW();
    Texts(line, *entry);
  }
}

// One reference, released at the end of the scope.
class TActionHold {
 public:
  explicit TActionHold(IPlavikAction* action) : action_(action) {}
  TActionHold(const TActionHold&) = delete;
  TActionHold& operator=(const TActionHold&) = delete;
  ~TActionHold() { action_->Release(); }

 private:
  IPlavikAction* action_;
};

std::optional<int64_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

void MrvSteps() {
  int64_t place = 0;
  for (const TMrvEntry& entry : MrvEntries()) {
    if (FindRestoreEntry(entry.key) != &entry) continue;
    TLine line;
    line << place++ << entry.key << entry.creates << MrvStepsText(entry.RestoreSteps());
    line << (entry.described ? MrvStepsText(entry.DescriptionSteps()) : u"none");
    line << std::u16string_view(entry.special ? entry.special : u"-");
  }
}

// Each line of standard input through `convert`; "-" for an empty result.
void ConvertLines(const std::function<std::u16string(const std::u16string&)>& convert) {
  std::string input;
  while (std::getline(std::cin, input)) {
    std::string out;
    try {
      const std::u16string result = convert(Zantor::Utf8ToWide(input));
      out = result.empty() ? "-" : Zantor::WideToUtf8(result);
    } catch (const std::exception& e) {
      out = std::string("!") + e.what();
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
}

std::u16string RestoreLine(const std::u16string& text) {
  IPlavikAction* action = RestoreFromMrvText(text);
  if (action == nullptr) return {};
  const TActionHold hold(action);
  return PlatformText(*action);
}

std::u16string DescribeLine(const std::u16string& text) {
  TPlxAction* action = ReadTextMessage(text.data(), static_cast<int32_t>(text.size()), kClassAction, true, nullptr);
  if (action == nullptr) return {};
  const TActionHold hold(action);
  return DescribeAsMrvText(*action);
}

int RunMrv(std::string_view command) {
  ProcessCatalogue();
  InitializeMrvTextMaps();
  if (command == "mrv-steps") {
    MrvSteps();
  } else if (command == "mrv-restore") {
    ConvertLines(RestoreLine);
  } else {
    ConvertLines(DescribeLine);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Run(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "mrv-steps" || std::string_view(argv[1]) == "mrv-restore" ||
                    std::string_view(argv[1]) == "mrv-describe")) {
    return RunMrv(argv[1]);
  }
  using TSection = void (*)(const TPlxActionCatalogue&, const TOptions&);
  static const std::map<std::string_view, TSection> kSections = {
      {"classes", Classes}, {"actions", Actions},         {"parameters", Parameters}, {"texts", ActionTexts},
      {"generic", Generic}, {"eventfields", EventFields}, {"enumtypes", EnumTypes},   {"enumvalues", EnumValues}};
  if (argc < 3 || std::string_view(argv[1]) != "catalogue") return Usage();
  const auto section = kSections.find(argv[2]);
  if (section == kSections.end()) return Usage();
  TOptions options;
  bool native = true;
  for (int i = 3; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string_view value = argv[i + 1];
    if (option == "--native" && (value == "on" || value == "off")) {
      native = value == "on";
    } else if (option == "--from" && Number(value)) {
      options.from = *Number(value);
    } else if (option == "--to" && Number(value)) {
      options.to = *Number(value);
    } else {
      return Usage();
    }
  }
  const TPlxActionCatalogue& catalogue = ProcessCatalogue();
  SetNativeTranslation(native);
  section->second(catalogue, options);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace PlxPLC

int main(int argc, char** argv) { return PlxPLC::Run(argc, argv); }
