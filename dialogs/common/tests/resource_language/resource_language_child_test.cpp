// The loader as a dialog library runs it, in child processes of their own: the
// runner (lang_probe_run) gets the case's command line and an environment of
// nothing but the case's variables, loads a copy of the probe library from a
// folder of the case, and prints what the steps find.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/common/tests/resource_language/probe_folder.h"

namespace {

struct TRun {
  int Status = -1;
  std::vector<std::string> Lines;  // the runner's output
  std::string Errors;              // its standard error: the debug output

  std::string All() const {
    std::string all;
    for (const std::string& line : Lines) all += line + "\n";
    return all + "--- standard error:\n" + Errors;
  }
  // The lines that start with the word.
  std::vector<std::string> Of(const std::string& word) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines)
      if (line.rfind(word + " ", 0) == 0) found.push_back(line.substr(word.size() + 1));
    return found;
  }
  std::string One(const std::string& word) const {
    const std::vector<std::string> found = Of(word);
    return found.size() == 1 ? found[0] : "(" + std::to_string(found.size()) + " lines)";
  }
};

// Runs the steps with the arguments after the program name and the variables.
TRun RunProbe(const std::string& steps, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& variables, const std::string& program = LANG_PROBE_RUN) {
  const TProbeFolder scratch("", {});  // the registry and run folder of the child
  std::vector<std::string> environment = {"LANG_PROBE_STEPS=" + steps, "HALCYRA_REGISTRY=" + scratch.Path(),
                                          "HALCYRA_RUN_DIR=" + scratch.Path()};
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  for (std::string& e : environment) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  TRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  const std::string errors = scratch.File("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, LANG_PROBE_RUN, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(child, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) run.Lines.push_back(line);
  std::ifstream in(errors);
  std::ostringstream all;
  all << in.rdbuf();
  run.Errors = all.str();
  return run;
}

std::string Warning(const std::string& name, const std::string& version, const std::string& module_version) {
  return "Version of resource DLL " + name + " (" + version + ") does not match original file version (" +
         module_version + ") !";
}

std::string BoxLine(const std::string& caption, const std::string& name, const std::string& version) {
  return caption + "|Warning:\\n\\n" + Warning(name, version, "1.2.3.4") + "\\n\\nLanguage will not be loaded.";
}

TEST(ResourceLanguageOverride, CommandLineThenEnvironment) {
  const std::string long_language(120, 'X');
  struct Case {
    std::vector<std::string> Arguments;
    std::map<std::string, std::string> Variables;
    std::string Expected;
  } const cases[] = {
      {{"RESOURCE:DEU", "/resource:FRA"}, {}, "true FRA"},
      {{"RESOURCE:" + long_language}, {{"QUANDREL_RESOURCE", "DEU"}}, "true DEU"},
      {{}, {{"QUANDREL_RESOURCE", std::string(100, 'L')}}, "false"},
      {{}, {{"QUANDREL_RESOURCE", std::string(99, 'L')}}, "true " + std::string(99, 'L')},
      {{}, {}, "false"},
      {{}, {{"QUANDREL_RESOURCE", ""}}, "true "},
      {{"-RESOURCE:ITA"}, {{"QUANDREL_RESOURCE", "DEU"}}, "true ITA"},
      {{"RESOURCE:"}, {{"QUANDREL_RESOURCE", "DEU"}}, "true "},
      {{"RESOURCE:" + std::string(99, 'A')}, {}, "true " + std::string(99, 'A')},
      // A later argument that does not fit replaces the earlier one's result.
      {{"RESOURCE:DEU", "RESOURCE:" + long_language}, {}, "false"},
      {{"RESOURCE:" + long_language, "RESOURCE:DEU"}, {}, "true DEU"},
      {{"xRESOURCE:DE", "//RESOURCE:X", "RESOURCE"}, {}, "false"},
      {{"other", "/Resource:nld", "more"}, {}, "true nld"},
  };
  for (const Case& c : cases) {
    const TRun run = RunProbe("override", c.Arguments, c.Variables);
    ASSERT_EQ(run.Status, 0) << run.All();
    std::string arguments;
    for (const std::string& a : c.Arguments) arguments += a.substr(0, 20) + " ";
    EXPECT_EQ(run.One("override"), c.Expected) << arguments;
  }
}

TEST(ResourceLanguageOverride, TheProgramsNameIsNoArgument) {
  std::vector<std::string> arguments;
  const TRun run = RunProbe("override", arguments, {}, "RESOURCE:DEU");
  ASSERT_EQ(run.Status, 0) << run.All();
  EXPECT_EQ(run.One("override"), "false");
}

TEST(ResourceLanguageLoad, AModuleOfTheLibrarysVersionIsTakenSilently) {
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.DEU", "libLangProbe.DEU"}});
  const TRun run = RunProbe("open " + folder.Library() + ";warnings;resource;text 1;text 2;text 3;text 99;attempts", {},
                            {{"LANG", "de_DE.UTF-8"}});
  ASSERT_EQ(run.Status, 0) << run.All();
  EXPECT_EQ(run.One("warnings"), "0") << run.All();
  EXPECT_EQ(run.One("resource"), "libLangProbe.DEU");
  EXPECT_EQ(run.Of("text"), (std::vector<std::string>{"1 Sondendialog", "2 Der deutsche Text", "3 ", "99 "}));
  EXPECT_EQ(run.Of("attempt"), std::vector<std::string>{"libLangProbe.DEU"});
  EXPECT_EQ(run.Errors.find("Version of resource DLL"), std::string::npos) << run.Errors;
}

TEST(ResourceLanguageLoad, AnotherVersionIsRefusedWithOneWarningAndTheOwnTexts) {
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.V9", "libLangProbe.DEU"}});
  const TRun run =
      RunProbe("open " + folder.Library() + ";warnings;resource;text 1;loaded " + folder.File("libLangProbe.DEU"), {},
               {{"LANG", "de_DE.UTF-8"}});
  ASSERT_EQ(run.Status, 0) << run.All();
  EXPECT_EQ(run.One("warnings"), "1");
  EXPECT_EQ(run.One("warning"), BoxLine("libLangProbe", "libLangProbe.DEU", "9.9.9.9"));
  EXPECT_EQ(run.One("resource"), "libLangProbe.so");
  EXPECT_EQ(run.One("text"), "1 Probe dialog");
  EXPECT_EQ(run.One("loaded"), "libLangProbe.DEU no");
  // Also in the debug output, at once.
  EXPECT_NE(run.Errors.find(Warning("libLangProbe.DEU", "9.9.9.9", "1.2.3.4")), std::string::npos) << run.Errors;
}

TEST(ResourceLanguageLoad, AMismatchingThreeAndTwoLetterModuleGiveTwoWarnings) {
  const TProbeFolder folder("libLangProbe.so",
                            {{"libLangProbe.V9", "libLangProbe.DEU"}, {"libLangProbe.NV", "libLangProbe.DE"}});
  const TRun run = RunProbe("open " + folder.Library() + ";warnings;text 1", {}, {{"LANG", "de_DE.UTF-8"}});
  ASSERT_EQ(run.Status, 0) << run.All();
  EXPECT_EQ(run.Of("warning"), (std::vector<std::string>{BoxLine("libLangProbe", "libLangProbe.DEU", "9.9.9.9"),
                                                         BoxLine("libLangProbe", "libLangProbe.DE", "Unknown")}));
  EXPECT_EQ(run.One("text"), "1 Probe dialog");
}

TEST(ResourceLanguageLoad, ALibraryAndModuleWithoutVersionRecordsMatch) {
  const TProbeFolder folder("libLangBare.so", {{"libLangBare.DEU", "libLangBare.DEU"}});
  const TRun run = RunProbe("open " + folder.Library() + ";warnings;resource;text 1", {}, {{"LANG", "de_DE.UTF-8"}});
  ASSERT_EQ(run.Status, 0) << run.All();
  EXPECT_EQ(run.One("warnings"), "0");
  EXPECT_EQ(run.One("resource"), "libLangBare.DEU");
  EXPECT_EQ(run.One("text"), "1 Sondendialog");
}

TEST(ResourceLanguageLoad, ATwoLetterOverrideTriesTheSameFileTwice) {
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.DEU", "libLangProbe.DEU"}});
  for (const auto& [arguments, variables] :
       std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>>{
           {{"RESOURCE:DE"}, {{"LANG", "C"}}}, {{}, {{"LANG", "C"}, {"QUANDREL_RESOURCE", "DE"}}}}) {
    const TRun run = RunProbe("open " + folder.Library() + ";attempts;resource", arguments, variables);
    ASSERT_EQ(run.Status, 0) << run.All();
    // The locale's English at registration, then the override.
    EXPECT_EQ(run.Of("attempt"), (std::vector<std::string>{"libLangProbe.ENU", "libLangProbe.EN", "libLangProbe.DE",
                                                           "libLangProbe.DE"}));
    EXPECT_EQ(run.One("resource"), "libLangProbe.so");
  }
}

TEST(ResourceLanguageLoad, ALongOverrideTriesItsThreeThenTwoLetters) {
  const TProbeFolder folder("libLangProbe.so",
                            {{"libLangProbe.V9", "libLangProbe.DEU"}, {"libLangProbe.DEU", "libLangProbe.DE"}});
  const TRun run = RunProbe("open " + folder.Library() + ";attempts;resource;text 1;warnings", {"/RESOURCE:DEUTSCH"},
                            {{"LANG", "C"}});
  ASSERT_EQ(run.Status, 0) << run.All();
  EXPECT_EQ(run.Of("attempt"), (std::vector<std::string>{"libLangProbe.ENU", "libLangProbe.EN", "libLangProbe.DEU",
                                                         "libLangProbe.DE"}));
  // The refused three-letter module was skipped silently: the start-up checks only the locale's.
  EXPECT_EQ(run.One("resource"), "libLangProbe.DE");
  EXPECT_EQ(run.One("text"), "1 Sondendialog");
  EXPECT_EQ(run.One("warnings"), "0");
}

TEST(ResourceLanguageLoad, AnEmptyOverrideLeavesTheLibraryOnItsOwnTexts) {
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.DEU", "libLangProbe.DEU"}});
  const TRun run = RunProbe("open " + folder.Library() + ";resource;text 1;loaded " + folder.File("libLangProbe.DEU"),
                            {"RESOURCE:"}, {{"LANG", "de_DE.UTF-8"}});
  ASSERT_EQ(run.Status, 0) << run.All();
  EXPECT_EQ(run.One("resource"), "libLangProbe.so");
  EXPECT_EQ(run.One("text"), "1 Probe dialog");
  EXPECT_EQ(run.One("loaded"), "libLangProbe.DEU no");
}

TEST(ResourceLanguageLoad, SwitchingLanguagesLaterUnloadsTheFormerModule) {
  const TProbeFolder folder("libLangProbe.so",
                            {{"libLangProbe.DEU", "libLangProbe.DEU"}, {"libLangProbe.FRA", "libLangProbe.FRA"}});
  const std::string german = folder.File("libLangProbe.DEU");
  const std::string french = folder.File("libLangProbe.FRA");
  const TRun run = RunProbe("open " + folder.Library() + ";resource;setall FRA;resource;text 2;loaded " + german +
                                ";set DEU;resource;loaded " + french + ";set ;resource;loaded " + german +
                                ";setall ITA;resource;text 1",
                            {}, {{"LANG", "de_DE.UTF-8"}});
  ASSERT_EQ(run.Status, 0) << run.All();
  EXPECT_EQ(run.Of("resource"), (std::vector<std::string>{"libLangProbe.DEU", "libLangProbe.FRA", "libLangProbe.DEU",
                                                          "libLangProbe.so", "libLangProbe.so"}));
  EXPECT_EQ(run.Of("text"), (std::vector<std::string>{"2 Le texte français", "1 Probe dialog"}));
  EXPECT_EQ(run.Of("loaded"), (std::vector<std::string>{"libLangProbe.DEU no", "libLangProbe.FRA no",
                                                        "libLangProbe.DEU no"}));
  EXPECT_EQ(run.Of("set"), (std::vector<std::string>{"DEU true", " true"}));
}

TEST(ResourceLanguageLoad, TheLocaleNamesTheModulesTheStartUpChecks) {
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.V9", "libLangProbe.DEU"},
                                                {"libLangProbe.V9", "libLangProbe.DE"},
                                                {"libLangProbe.V9", "libLangProbe.ENU"},
                                                {"libLangProbe.V9", "libLangProbe.EN"},
                                                {"libLangProbe.V9", "libLangProbe.XX"}});
  struct Case {
    std::map<std::string, std::string> Variables;
    std::vector<std::string> Checked;
  } const cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, {"DEU", "DE"}},
      {{{"LANG", "en_US.UTF-8"}}, {"ENU", "EN"}},
      {{{"LANG", "C"}}, {"ENU", "EN"}},
      {{}, {"ENU", "EN"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, {"DEU", "DE"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "C"}, {"LC_ALL", "de_DE.UTF-8"}}, {"DEU", "DE"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}}, {"DEU", "DE"}},
      // A language outside the table names one file under both cuts.
      {{{"LANG", "xx_YY.UTF-8"}}, {"XX"}},
  };
  for (const Case& c : cases) {
    const TRun run = RunProbe("open " + folder.Library() + ";warnings", {}, c.Variables);
    ASSERT_EQ(run.Status, 0) << run.All();
    std::vector<std::string> expected;
    for (const std::string& language : c.Checked)
      expected.push_back(BoxLine("libLangProbe", "libLangProbe." + language, "9.9.9.9"));
    std::string variables;
    for (const auto& [name, value] : c.Variables) variables += name + "=" + value + " ";
    EXPECT_EQ(run.Of("warning"), expected) << variables;
  }
}

}  // namespace
