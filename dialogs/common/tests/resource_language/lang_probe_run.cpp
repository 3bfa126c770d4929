// Runs the steps of LANG_PROBE_STEPS (separated by ";") in a process of its
// own, so that the loader reads this process's command line and environment;
// prints one line per result. Steps:
//   override          "override true <language>" or "override false"
//   open <path>       loads a probe library (its start-up runs the loader)
//   text <id>         "text <id> <text>"
//   resource          "resource <file name of the resource instance>"
//   set <language>    "set <language> true|false" (SetResourceLanguage)
//   setall <language> SetResourceLanguageForAllModules
//   attempts          "attempt <file name>" for each load attempt
//   warnings          "warnings <n>", then "warning <caption>|<text>" each
//   loaded <path>     "loaded <file name> yes|no": whether the file is loaded
// Line feeds in texts print as "\n".
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/common/resource_language.h"
#include "framework/base/text_convert.h"

namespace {

void* g_probe = nullptr;

template <typename F>
F Bind(const char* name) {
  void* symbol = g_probe ? dlsym(g_probe, name) : nullptr;
  if (symbol == nullptr) {
    std::printf("error no %s\n", name);
    std::exit(3);
  }
  return reinterpret_cast<F>(symbol);
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void Run(const std::string& step) {
  const size_t space = step.find(' ');
  const std::string name = step.substr(0, space);
  const std::string argument = space == std::string::npos ? "" : step.substr(space + 1);
  if (name == "override") {
    char16_t language[Zantor::kResourceLanguageBufferSize] = u"untouched";
    if (Zantor::GetResourceLanguageOverride(language, Zantor::kResourceLanguageBufferSize))
      std::printf("override true %s\n", Zantor::WideToUtf8(language).c_str());
    else
      std::printf("override false\n");
  } else if (name == "open") {
    g_probe = dlopen(argument.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (g_probe == nullptr) {
      std::printf("error open %s\n", dlerror());
      std::exit(3);
    }
  } else if (name == "text") {
    std::printf("text %s %s\n", argument.c_str(),
                Escaped(Bind<const char* (*)(uint32_t)>("LangProbe_Text")(std::stoul(argument))).c_str());
  } else if (name == "resource") {
    std::printf("resource %s\n", Bind<const char* (*)()>("LangProbe_ResourceFile")());
  } else if (name == "set") {
    const bool done = Bind<bool (*)(const char*)>("LangProbe_SetResourceLanguage")(argument.c_str());
    std::printf("set %s %s\n", argument.c_str(), done ? "true" : "false");
  } else if (name == "setall") {
    Bind<void (*)(const char*)>("LangProbe_SetResourceLanguageForAllModules")(argument.c_str());
  } else if (name == "attempts") {
    const std::string attempts = Bind<const char* (*)()>("LangProbe_LoadAttempts")();
    size_t start = 0;
    for (size_t end; (end = attempts.find('\n', start)) != std::string::npos; start = end + 1)
      std::printf("attempt %s\n", attempts.substr(start, end - start).c_str());
  } else if (name == "warnings") {
    const int count = Bind<int (*)()>("LangProbe_PendingWarnings")();
    std::printf("warnings %d\n", count);
    for (int i = 0; i < count; ++i)
      std::printf("warning %s\n", Escaped(Bind<const char* (*)(int)>("LangProbe_PendingWarning")(i)).c_str());
  } else if (name == "loaded") {
    void* library = dlopen(argument.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    std::printf("loaded %s %s\n", FileName(argument).c_str(), library ? "yes" : "no");
    if (library) dlclose(library);
  } else {
    std::printf("error unknown step %s\n", step.c_str());
    std::exit(3);
  }
}

}  // namespace

int main() {
  const char* steps = std::getenv("LANG_PROBE_STEPS");
  const std::string all = steps ? steps : "";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) Run(all.substr(start, end - start));
    start = end + 1;
  }
  std::fflush(stdout);
  return 0;
}
