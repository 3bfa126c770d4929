// The loader in this process: the test program is itself a module with the
// version record 1.2.3.4, the probe's string table and a German language
// module of its version beside it (halcyra_resource_language_tests.DEU).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dialogs/common/library_warning.h"
#include "dialogs/common/resource_language.h"
#include "dialogs/common/tests/resource_language/probe_folder.h"
#include "framework/base/debug_out_streamer.h"
#include "framework/base/text_convert.h"

namespace {

using namespace Zantor;

std::u16string U(const std::string& text) { return Utf8ToWide(text); }
std::string Built(const std::string& name) { return std::string(LANG_PROBE_DIR) + "/" + name; }
std::string ProgramPath() { return WideToUtf8(ModuleFileName(nullptr, kModulePath)); }

std::vector<TLibraryWarning> g_warnings;
void RecordWarning(const TLibraryWarning& warning) { g_warnings.push_back(warning); }

std::vector<std::string> g_attempts;
void RecordAttempt(const std::u16string& path) { g_attempts.push_back(WideToUtf8(path.substr(path.rfind(u'/') + 1))); }

bool IsLoaded(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (library) dlclose(library);
  return library != nullptr;
}

const TResourceModule* Entry(const std::vector<TResourceModule>& modules, ModuleHandle module) {
  for (const TResourceModule& m : modules)
    if (m.Instance == module) return &m;
  return nullptr;
}

TEST(ParseResourceArgument, OneLeadingDashOrSlashThenThePrefixInAnyCase) {
  struct Case {
    const char16_t* Argument;
    const char16_t* Language;  // null: none
  } const cases[] = {
      {u"/resource:ENU", u"ENU"},  {u"-RESOURCE:deu", u"deu"}, {u"RESOURCE:", u""},
      {u"ReSoUrCe:DE", u"DE"},     {u"RESOURCE:DE:X", u"DE:X"}, {u"/RESOURCE: FRA ", u" FRA "},
      {u"//RESOURCE:X", nullptr},  {u"xRESOURCE:DE", nullptr},  {u"RESOURCE", nullptr},
      {u"--RESOURCE:X", nullptr},  {u" RESOURCE:X", nullptr},   {u"", nullptr},
      {u"-", nullptr},             {u"RESOURCES:X", nullptr},   {u"/RESOURCE", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::u16string> language = ParseResourceArgument(c.Argument);
    if (c.Language == nullptr) {
      EXPECT_FALSE(language.has_value()) << WideToUtf8(c.Argument);
    } else {
      ASSERT_TRUE(language.has_value()) << WideToUtf8(c.Argument);
      EXPECT_EQ(*language, c.Language) << WideToUtf8(c.Argument);
    }
  }
}

TEST(ResourceLanguageOfLocale, TheTableThenTheLanguageLettersAndEnglishForTheStandardLocale) {
  const std::pair<const char*, const char16_t*> cases[] = {
      {"de_DE", u"DEU"},       {"de_AT", u"DEA"},       {"de_CH", u"DES"},        {"en_US", u"ENU"},
      {"en_GB", u"ENG"},       {"fr_FR", u"FRA"},       {"fr_CH", u"FRS"},        {"it_IT", u"ITA"},
      {"es_ES", u"ESN"},       {"nl_NL", u"NLD"},       {"pl_PL", u"PLK"},        {"cs_CZ", u"CSY"},
      {"ru_RU", u"RUS"},       {"sv_SE", u"SVE"},       {"da_DK", u"DAN"},        {"fi_FI", u"FIN"},
      {"nb_NO", u"NOR"},       {"pt_BR", u"PTB"},       {"pt_PT", u"PTG"},        {"hu_HU", u"HUN"},
      {"tr_TR", u"TRK"},       {"ja_JP", u"JPN"},       {"zh_CN", u"CHS"},        {"zh_TW", u"CHT"},
      {"ko_KR", u"KOR"},       {"de_DE.UTF-8", u"DEU"}, {"de_DE@euro", u"DEU"},   {"en_US.ISO-8859-1", u"ENU"},
      {"C", u"ENU"},           {"POSIX", u"ENU"},       {"", u"ENU"},             {"C.UTF-8", u"ENU"},
      {"fr_BE.UTF-8", u"FR"},  {"es_MX", u"ES"},        {"de", u"DE"},            {"pt", u"PT"},
      {"ast_ES.UTF-8", u"AS"}, {"el_GR", u"EL"},
  };
  for (const auto& [locale, language] : cases) EXPECT_EQ(ResourceLanguageOfLocale(locale), language) << locale;
}

TEST(RenameExtension, TheFileNamesLastExtensionIsReplacedOrAdded) {
  EXPECT_EQ(RenameExtension(u"/opt/h/libMrvActionsDlgs.so", u".DEU"), u"/opt/h/libMrvActionsDlgs.DEU");
  EXPECT_EQ(RenameExtension(u"/opt/h/libMrvActionsDlgs.so", u".DE"), u"/opt/h/libMrvActionsDlgs.DE");
  EXPECT_EQ(RenameExtension(u"/opt/h/libX.so.1", u".DEU"), u"/opt/h/libX.so.DEU");
  EXPECT_EQ(RenameExtension(u"/opt/h.d/TaviSet", u".DEU"), u"/opt/h.d/TaviSet.DEU");
  EXPECT_EQ(RenameExtension(u"libX.so", u".FRA"), u"libX.FRA");
  EXPECT_EQ(RenameExtension(u"/opt/libX.so", u"."), u"/opt/libX.");
}

TEST(GetFileVersionText, TheRecordOfTheLoadedFileOrNothing) {
  EXPECT_EQ(GetFileVersionText(U(Built("libLangProbe.so"))), "1.2.3.4");
  EXPECT_EQ(GetFileVersionText(U(Built("libLangProbe.DEU"))), "1.2.3.4");
  EXPECT_EQ(GetFileVersionText(U(Built("libLangProbe.V9"))), "9.9.9.9");
  EXPECT_EQ(GetFileVersionText(U(Built("libLangProbe.NV"))), "");
  // Without a record of its own: the libraries it uses have none either way.
  EXPECT_EQ(GetFileVersionText(U(Built("libLangBare.so"))), "");
  EXPECT_EQ(GetFileVersionText(U(Built("libLangBare.DEU"))), "");
  EXPECT_EQ(GetFileVersionText(U(Built("libLangProbe.missing"))), "");
  EXPECT_EQ(GetFileVersionText(U(LANG_PROBE_DIR)), "");
  const TProbeFolder folder("libLangProbe.so", {});
  const std::string text = folder.File("libLangProbe.TXT");
  std::ofstream(text) << "not a library\n";
  EXPECT_EQ(GetFileVersionText(U(text)), "");
  // The file is unloaded again.
  EXPECT_FALSE(IsLoaded(Built("libLangProbe.V9")));
}

TEST(FileExistsW, AFileButNoFolder) {
  EXPECT_TRUE(FileExistsW(U(Built("libLangProbe.DEU"))));
  EXPECT_FALSE(FileExistsW(U(LANG_PROBE_DIR)));
  EXPECT_FALSE(FileExistsW(U(Built("libLangProbe.missing"))));
  EXPECT_FALSE(FileExistsW(u""));
}

TEST(IsResourceDllOfModule, TheVersionOfTheModuleHoldingThisCodeDecides) {
  ASSERT_EQ(ModuleOwnVersionText(GetCurrentModuleHandle()), "1.2.3.4");
  const std::pair<const char*, bool> cases[] = {
      {"libLangProbe.DEU", true}, {"libLangProbe.FRA", true}, {"libLangProbe.V9", false},
      {"libLangProbe.NV", false}, {"libLangBare.DEU", false},
  };
  for (const auto& [name, belongs] : cases) {
    void* library = dlopen(Built(name).c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(IsResourceDllOfModule(library), belongs) << name;
    dlclose(library);
  }
}

// The program registered as a module on its own texts; warnings and load
// attempts recorded.
class ProgramModule : public ::testing::Test {
 protected:
  void SetUp() override {
    g_warnings.clear();
    g_attempts.clear();
    SetLibraryWarningSink(RecordWarning);
    RegisterResourceModule(Self());
    ASSERT_TRUE(SetResourceLanguage(u""));
    SetResourceLoadObserver(RecordAttempt);
  }
  void TearDown() override {
    SetResourceLoadObserver(nullptr);
    UnregisterResourceModule(Self());
    SetLibraryWarningSink(nullptr);
  }
  static ModuleHandle Self() { return GetCurrentModuleHandle(); }
  static std::string Text(uint32_t id) { return WideToUtf8(LoadResourceString(Self(), id)); }
  static std::string German() { return ProgramPath() + ".DEU"; }
};

TEST_F(ProgramModule, TheLanguageModuleInForceGivesItsTextsAndNothingForIdsItLacks) {
  EXPECT_EQ(Text(1), "Probe dialog");
  EXPECT_EQ(Text(3), "Only in the library");
  EXPECT_TRUE(SetResourceLanguage(u"DEU"));
  const std::vector<TResourceModule> modules = ResourceModules();
  const TResourceModule* entry = Entry(modules, Self());
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->ResourceLibrary, nullptr);
  EXPECT_EQ(WideToUtf8(ModuleFileName(entry->ResourceInstance, kModulePath)), German());
  EXPECT_EQ(entry->CodeInstance, Self());
  EXPECT_EQ(entry->DataInstance, Self());
  EXPECT_EQ(Text(1), "Sondendialog");
  EXPECT_EQ(Text(2), "Der deutsche Text");
  EXPECT_EQ(Text(3), "");
  EXPECT_EQ(Text(99), "");
  // Back to its own texts: the language module is unloaded.
  EXPECT_TRUE(SetResourceLanguage(u""));
  EXPECT_EQ(Text(1), "Probe dialog");
  EXPECT_FALSE(IsLoaded(German()));
  EXPECT_EQ(g_attempts, std::vector<std::string>{"halcyra_resource_language_tests.DEU"});
  EXPECT_TRUE(g_warnings.empty());
}

TEST_F(ProgramModule, TheSameLanguageTwiceKeepsTheModuleLoadedOnce) {
  EXPECT_TRUE(SetResourceLanguage(u"DEU"));
  EXPECT_TRUE(SetResourceLanguage(u"DEU"));
  SetResourceLanguageForAllModules(u"DEU");
  EXPECT_EQ(Text(1), "Sondendialog");
  EXPECT_TRUE(SetResourceLanguage(u""));
  EXPECT_FALSE(IsLoaded(German()));
}

TEST_F(ProgramModule, LoadResourceDllCutsTheLanguageToThreeThenTwoLetters) {
  const ModuleHandle self = Self();
  EXPECT_EQ(LoadResourceDll(self, u""), nullptr);
  EXPECT_TRUE(g_attempts.empty());
  EXPECT_EQ(LoadResourceDll(self, u"DE"), nullptr);
  EXPECT_EQ(g_attempts, (std::vector<std::string>{"halcyra_resource_language_tests.DE",
                                                  "halcyra_resource_language_tests.DE"}));
  g_attempts.clear();
  void* german = LoadResourceDll(self, u"DEUTSCH");
  ASSERT_NE(german, nullptr);
  EXPECT_TRUE(IsResourceDllOfModule(german));
  EXPECT_EQ(g_attempts, std::vector<std::string>{"halcyra_resource_language_tests.DEU"});
  dlclose(german);
  g_attempts.clear();
  EXPECT_EQ(LoadResourceDll(self, u"FRA"), nullptr);
  EXPECT_EQ(g_attempts, (std::vector<std::string>{"halcyra_resource_language_tests.FRA",
                                                  "halcyra_resource_language_tests.FR"}));
  // An address that no module holds has no path.
  int on_stack = 0;
  EXPECT_EQ(LoadResourceDll(&on_stack, u"DEU"), nullptr);
}

TEST_F(ProgramModule, AMismatchingModuleWarnsAndEveryModuleFallsBackToItself) {
  ASSERT_TRUE(SetResourceLanguage(u"DEU"));
  ASSERT_EQ(Text(1), "Sondendialog");
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.V9", "libLangProbe.DEU"}});
  CheckResourceDllVersion(U(folder.File("libLangProbe.DEU")), "1.2.3.4");
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_EQ(g_warnings[0].Caption, "libLangProbe");
  EXPECT_EQ(g_warnings[0].Text,
            "Warning:\n\nVersion of resource DLL libLangProbe.DEU (9.9.9.9) does not match original file version "
            "(1.2.3.4) !\n\nLanguage will not be loaded.");
  EXPECT_EQ(Text(1), "Probe dialog");
  const std::vector<TResourceModule> modules = ResourceModules();
  const TResourceModule* entry = Entry(modules, Self());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ResourceLibrary, nullptr);
  EXPECT_EQ(entry->ResourceInstance, Self());
  EXPECT_FALSE(IsLoaded(German()));
  EXPECT_FALSE(IsLoaded(folder.File("libLangProbe.DEU")));
}

TEST_F(ProgramModule, TheVersionGuardAsATable) {
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.DEU", "libLangProbe.DEU"},
                                                {"libLangProbe.NV", "libLangProbe.DE"},
                                                {"libLangBare.DEU", "libLangBare.DEU"}});
  std::filesystem::create_directory(folder.File("libLangProbe.FRA"));
  struct Case {
    std::string File;
    std::string ModuleVersion;
    std::string Warning;  // empty: none
  } const cases[] = {
      {"libLangProbe.DEU", "1.2.3.4", ""},
      {"libLangProbe.DEU", "1.2.3.40", "libLangProbe|libLangProbe.DEU (1.2.3.4)|(1.2.3.40)"},
      {"libLangProbe.DE", "1.2.3.4", "libLangProbe|libLangProbe.DE (Unknown)|(1.2.3.4)"},
      {"libLangProbe.ITA", "1.2.3.4", ""},  // no file
      {"libLangProbe.FRA", "1.2.3.4", ""},  // a folder
      {"libLangBare.DEU", "", ""},          // neither has a version
      {"libLangBare.DEU", "1.2.3.4", "libLangBare|libLangBare.DEU (Unknown)|(1.2.3.4)"},
  };
  for (const Case& c : cases) {
    g_warnings.clear();
    CheckResourceDllVersion(U(folder.File(c.File)), c.ModuleVersion);
    if (c.Warning.empty()) {
      EXPECT_TRUE(g_warnings.empty()) << c.File << " " << c.ModuleVersion;
      continue;
    }
    ASSERT_EQ(g_warnings.size(), 1u) << c.File;
    const size_t bar = c.Warning.find('|');
    const size_t second = c.Warning.find('|', bar + 1);
    EXPECT_EQ(g_warnings[0].Caption, c.Warning.substr(0, bar));
    EXPECT_EQ(g_warnings[0].Text, "Warning:\n\nVersion of resource DLL " + c.Warning.substr(bar + 1, second - bar - 1) +
                                      " does not match original file version " + c.Warning.substr(second + 1) +
                                      " !\n\nLanguage will not be loaded.");
  }
}

TEST_F(ProgramModule, WithoutASinkTheWarningGoesToTheDebugOutputOnly) {
  SetLibraryWarningSink(nullptr);
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.V9", "libLangProbe.DEU"}});
  CheckResourceDllVersion(U(folder.File("libLangProbe.DEU")), "1.2.3.4");
  EXPECT_TRUE(g_warnings.empty());
  bool written = false;
  for (const OutputHistoryStreamer::HistoryEntry& entry : DebugOutStreamer::Instance()->History().Entries()) {
    if (entry.level == kDebugOutWarning &&
        entry.text.find(u"libLangProbe: Warning:\n\nVersion of resource DLL libLangProbe.DEU (9.9.9.9)") !=
            std::u16string::npos)
      written = true;
  }
  EXPECT_TRUE(written);
}

TEST_F(ProgramModule, AModuleOutsideTheListReadsItsOwnTable) {
  UnregisterResourceModule(Self());
  EXPECT_FALSE(SetResourceLanguage(u"DEU"));
  EXPECT_TRUE(g_attempts.empty());
  EXPECT_EQ(Text(1), "Probe dialog");
  EXPECT_TRUE(ResourceModules().empty());
}

TEST_F(ProgramModule, RegisteringTwiceKeepsTheFirstEntry) {
  ASSERT_TRUE(SetResourceLanguage(u"DEU"));
  RegisterResourceModule(Self());
  EXPECT_EQ(ResourceModules().size(), 1u);
  EXPECT_EQ(Text(1), "Sondendialog");
}

}  // namespace
