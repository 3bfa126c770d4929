#include "dialogs/plavik/model/catalogue_texts_installer.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "dialogs/plavik/model/catalogue_text_source.h"
#include "dialogs/plavik/model/tests/catalogue_probe.h"
#include "platform/actions/include/plx_actions.h"

// Each case runs in a process of its own: the installer changes the loaded
// action library for good.
namespace PlxPLC {
namespace {

using testing::ActionTexts;
using testing::ClassTexts;
using testing::EnumValueName;
using testing::EventDescriptionTexts;
using testing::EventFieldTexts;
using testing::MatchDescriptionTexts;
using testing::ParameterTexts;
using testing::SetTranslation;
using testing::TEntryTexts;
using testing::TMapTexts;

// The texts of every entry that carries the catalogue's built-in English
// texts, keyed by kind, code and position, as the library hands them out now.
using TSnapshot = std::map<std::tuple<char, int32_t, int32_t>, TEntryTexts>;

TSnapshot BuiltInEntries() {
  TSnapshot entries;
  std::vector<TPlavikActionClassPlainInfo> classes(static_cast<size_t>(Plavik_Action_GetNumberOfActionClasses()));
  classes.resize(
      static_cast<size_t>(Plavik_Action_EnumerateActionClasses(classes.data(), static_cast<int32_t>(classes.size()))));
  for (const auto& c : classes) entries[{'c', c.Code, 0}] = ClassTexts(c.Code);
  std::vector<TPlavikActionPlainInfo> actions(static_cast<size_t>(Plavik_Action_GetNumberOfActions()));
  actions.resize(
      static_cast<size_t>(Plavik_Action_EnumerateActions(actions.data(), static_cast<int32_t>(actions.size()))));
  for (const auto& a : actions) {
    entries[{'a', a.ActionCode, 0}] = ActionTexts(a.ActionCode);
    for (int32_t i = 0; i < Plavik_Action_GetNumberOfActionParameters(a.ActionCode); ++i) {
      entries[{'p', a.ActionCode, i}] = ParameterTexts(a.ActionCode, i);
    }
  }
  for (int32_t i = 0; i < Plavik_Action_GetNumberOfActionParameters(0); ++i) {
    entries[{'g', 0, i}] = ParameterTexts(0, i);
  }
  std::vector<TPlavikEnumPlainInfo> values(static_cast<size_t>(Plavik_Action_GetNumberOfEnumValues(0, 0)));
  values.resize(
      static_cast<size_t>(Plavik_Action_EnumerateEnumValues(values.data(), static_cast<int32_t>(values.size()), 0, 0)));
  for (const auto& v : values) {
    if (v.EnumType != 1) entries[{'e', v.EnumType, v.Value}] = {EnumValueName(v.EnumType, v.Value), u""};
  }
  return entries;
}

TSnapshot CurrentTexts(const TSnapshot& keys) {
  TSnapshot now;
  for (const auto& [key, _] : keys) {
    const auto [kind, code, position] = key;
    if (kind == 'c') {
      now[key] = ClassTexts(code);
    } else if (kind == 'a') {
      now[key] = ActionTexts(code);
    } else if (kind == 'p' || kind == 'g') {
      now[key] = ParameterTexts(code, position);
    } else {
      now[key] = {EnumValueName(code, position), u""};
    }
  }
  return now;
}

void ExpectTheTextsOfTheTable(const char* mode) {
  SCOPED_TRACE(mode);
  EXPECT_EQ(EnumValueName(1, 1), u"yes");
  EXPECT_EQ(EnumValueName(1, 0), u"no");
  EXPECT_EQ(MatchDescriptionTexts(),
            (TEntryTexts{u"comment",
                         u"User provided comment on the action. Use to identify quickly your action in "
                         u"the list. Leave empty for default value."}));
  EXPECT_EQ(ActionTexts(1001),
            (TEntryTexts{u"System started", u"This action will be fired only once at the system start-up."}));
  EXPECT_EQ(ParameterTexts(1001, 0), (TEntryTexts{u"start time", u"Time of the system start-up."}));
  EXPECT_EQ(ClassTexts(0), (TEntryTexts{u"System actions", u"All actions describing system behaviour."}));
  EXPECT_EQ(EnumValueName(4096, 0), u"low");
  EXPECT_EQ(EventFieldTexts(0), (TEntryTexts{u"value A", u"64 bit value A"}));
  EXPECT_EQ(EventFieldTexts(19), (TEntryTexts{u"windows user", u"string value windows user"}));
  EXPECT_EQ(EventDescriptionTexts(), (TEntryTexts{u"General event info", u"General event info."}));
}

TEST(CatalogueTextsInstaller, InstallsTheTableWithoutALanguageModule) {
  // What the action library carries built in differs where the table has its own texts.
  EXPECT_EQ(EnumValueName(1, 1), u"True");
  EXPECT_EQ(EventFieldTexts(0), (TEntryTexts{u"value A (64-bit)", u"64 bit value A."}));

  RunCatalogueTextsInstaller();

  EXPECT_TRUE(UseLocalisedTexts());
  EXPECT_TRUE(testing::Translation());  // the translated mode
  ExpectTheTextsOfTheTable("translated");
  SetTranslation(false);
  ExpectTheTextsOfTheTable("native");
}

TEST(CatalogueTextsInstaller, EveryEntryGetsTheCatalogueTextsInBothModes) {
  const TSnapshot built_in = BuiltInEntries();
  ASSERT_GT(built_in.size(), 2000u);

  RunCatalogueTextsInstaller();

  EXPECT_EQ(CurrentTexts(built_in), built_in);  // translated
  SetTranslation(false);
  const TSnapshot native = CurrentTexts(built_in);
  // Before the native pass the native slot held each entry's name: every
  // entry got its text from the table, the parameters after the ninth too.
  EXPECT_EQ(native, built_in);
  EXPECT_EQ(ParameterTexts(1352, 12), (TEntryTexts{u"currency", u"Currency."}));
}

TEST(CatalogueTextsInstaller, LocalisedTextsFillTheTranslatedNamesAndReplaceDescriptions) {
  const std::u16string long_text(5000, u'L');
  SetLocalisedCatalogueTexts(std::make_unique<TMapTexts>(std::map<uint32_t, std::u16string>{
      {32020, u"System gestartet"},  // not 32021, its description
      {32022, long_text},            // the first parameter of 1001
      {32023, u"Zeit des Systemstarts."},
      {31401, u"Alle Aktionen des Systems."},  // not 31400
  }));

  RunCatalogueTextsInstaller();

  ASSERT_TRUE(testing::Translation());
  EXPECT_EQ(ActionTexts(1001),
            (TEntryTexts{u"System gestartet", u"This action will be fired only once at the system start-up."}));
  EXPECT_EQ(ClassTexts(0), (TEntryTexts{u"System actions", u"Alle Aktionen des Systems."}));
  EXPECT_EQ(ParameterTexts(1001, 0), (TEntryTexts{long_text.substr(0, 4097), u"Zeit des Systemstarts."}));
  // A text the localised source lacks leaves the translated name as it was:
  // the library's built-in one, here the value's name.
  EXPECT_EQ(EnumValueName(1, 1), u"True");
  EXPECT_EQ(ActionTexts(1002).Name, u"System terminating");

  SetTranslation(false);
  EXPECT_EQ(ActionTexts(1001),
            (TEntryTexts{u"System started", u"This action will be fired only once at the system start-up."}));
  EXPECT_EQ(ClassTexts(0), (TEntryTexts{u"System actions", u"Alle Aktionen des Systems."}));
  EXPECT_EQ(ParameterTexts(1001, 0), (TEntryTexts{u"start time", u"Zeit des Systemstarts."}));
  EXPECT_EQ(EnumValueName(1, 1), u"yes");
}

}  // namespace
}  // namespace PlxPLC
