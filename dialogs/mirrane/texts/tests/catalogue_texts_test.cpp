// The catalogue texts installed into the action library (the stand-in) from
// this program's string table, which is the library's with two long texts,
// and from its language module QQA; read back as the dialog's catalogue and
// through the library's own calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/common/resource_language.h"
#include "dialogs/mirrane/model/action_class_info.h"
#include "dialogs/mirrane/model/action_info.h"
#include "dialogs/mirrane/model/enum_values_info.h"
#include "dialogs/mirrane/texts/catalogue_texts.h"
#include "framework/base/module.h"
#include "mrv_actions.h"

namespace {

using MrvPLC::InstallCatalogueTexts;
using MrvPLC::LoadCatalogueText;
using MrvPLC::TPlcActionClassInfoList;
using MrvPLC::TPlcActionInfo;
using MrvPLC::TPlcActionInfoList;
using MrvPLC::TPlcEnumValuesInfo;

std::u16string Text(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

struct TNames {
  std::u16string display;
  std::u16string description;
  bool operator==(const TNames&) const = default;
};

void PrintTo(const TNames& names, std::ostream* out) {
  *out << ::testing::PrintToString(names.display) << " / " << ::testing::PrintToString(names.description);
}

TNames EventDescription() {
  TMrvParameterPlainInfo record{};
  EXPECT_TRUE(MrvAct_GetEventDescriptionInfo(&record));
  return {Text(record.DisplayNameW), Text(record.DescriptionW)};
}

TNames EventField(int32_t index) {
  TMrvParameterPlainInfo record{};
  EXPECT_TRUE(MrvAct_GetEventFieldInfo(&record, index)) << index;
  return {Text(record.DisplayNameW), Text(record.DescriptionW)};
}

TNames Comment() {
  const TPlcActionInfoList list;
  return {list.descriptionInfo.names.displayName, list.descriptionInfo.names.description};
}

// Every display name and description the library hands out, in a fixed order.
std::vector<std::u16string> AllTexts() {
  std::vector<std::u16string> texts;
  for (const auto& info : TPlcActionClassInfoList().classes) {
    texts.push_back(info.names.displayName);
    texts.push_back(info.names.description);
  }
  const TPlcActionInfoList actions;
  texts.push_back(actions.descriptionInfo.names.displayName);
  texts.push_back(actions.descriptionInfo.names.description);
  for (const TPlcActionInfo& action : actions.actions) {
    texts.push_back(action.names.displayName);
    texts.push_back(action.names.description);
    for (const auto& parameter : action.parameters) {
      texts.push_back(parameter.names.displayName);
      texts.push_back(parameter.names.description);
    }
  }
  const TPlcEnumValuesInfo values;
  for (const auto& [key, names] : values.Values()) texts.push_back(names.displayName);
  const TNames event = EventDescription();
  texts.push_back(event.display);
  texts.push_back(event.description);
  for (int32_t i = 0; i < 16; ++i) {
    const TNames field = EventField(i);
    texts.push_back(field.display);
    texts.push_back(field.description);
  }
  return texts;
}

TEST(InstalledTexts, BoolValuesReadYesAndNo) {
  InstallCatalogueTexts();
  const TPlcEnumValuesInfo values;
  EXPECT_EQ(values.GetText(5, 1), u"yes");
  EXPECT_EQ(values.GetText(5, 0), u"no");
  EXPECT_EQ(values.DisplayNames(5), (std::vector<std::u16string>{u"no", u"yes"}));
}

TEST(InstalledTexts, CommentEventDescriptionAndEventFields) {
  const TNames field14 = EventField(14);
  const TNames field15 = EventField(15);
  ASSERT_FALSE(field14.display.empty());
  InstallCatalogueTexts();

  EXPECT_EQ(Comment(), (TNames{u"comment",
                               u"User provided comment on the action. Use to identify quickly your action in the "
                               u"list. Leave empty for default value."}));
  EXPECT_EQ(EventDescription(), (TNames{u"General event info", u"General event info."}));
  EXPECT_EQ(EventField(0), (TNames{u"value A", u"64 bit value A"}));
  EXPECT_EQ(EventField(4), (TNames{u"value A (32-bit)", u"32 bit value A"}));
  EXPECT_EQ(EventField(8), (TNames{u"text A", u"string value A"}));
  EXPECT_EQ(EventField(13), (TNames{u"value B (double)", u"double value B"}));
  EXPECT_EQ(EventField(14), field14) << "only the first 14 fields have texts";
  EXPECT_EQ(EventField(15), field15);
}

TEST(InstalledTexts, EnumerationValuesWithoutRowReadEmpty) {
  InstallCatalogueTexts();
  const TPlcEnumValuesInfo values;
  EXPECT_EQ(values.GetText(10, 0), u"low");
  EXPECT_EQ(values.GetText(10, 1), u"terminated");
  EXPECT_EQ(values.GetText(10, 2), u"high");
  EXPECT_EQ(values.GetText(10, -1), u"") << "no row for the value";
  EXPECT_EQ(values.GetText(19, 0), u"") << "no row for the type";
}

TEST(InstalledTexts, EveryClassActionAndFirstNineParametersHaveTheTablesTexts) {
  InstallCatalogueTexts();
  const TPlcActionClassInfoList classes;
  ASSERT_FALSE(classes.classes.empty());
  for (const auto& info : classes.classes) {
    const uint32_t id = 51400 + 2 * static_cast<uint32_t>(info.number);
    EXPECT_FALSE(info.names.displayName.empty()) << info.number;
    EXPECT_FALSE(info.names.description.empty()) << info.number;
    EXPECT_EQ(info.names.displayName, LoadCatalogueText(id)) << info.number;
    EXPECT_EQ(info.names.description, LoadCatalogueText(id + 1)) << info.number;
  }
  EXPECT_EQ(classes.classes[0].names.displayName, u"Recording actions") << "the table's text, not the library's own";

  const TPlcActionInfoList actions;
  ASSERT_FALSE(actions.actions.empty());
  for (const TPlcActionInfo& action : actions.actions) {
    const uint32_t id = 51500 + 20 * static_cast<uint32_t>(action.code);
    EXPECT_FALSE(action.names.displayName.empty()) << action.code;
    EXPECT_FALSE(action.names.description.empty()) << action.code;
    EXPECT_EQ(action.names.displayName, LoadCatalogueText(id)) << action.code;
    EXPECT_EQ(action.names.description, LoadCatalogueText(id + 1)) << action.code;
    for (size_t i = 0; i < action.parameters.size() && i < 9; ++i) {
      const auto& names = action.parameters[i].names;
      EXPECT_FALSE(names.displayName.empty()) << action.code << " " << i;
      EXPECT_FALSE(names.description.empty()) << action.code << " " << i;
      EXPECT_EQ(names.displayName, LoadCatalogueText(id + 2 + 2 * static_cast<uint32_t>(i))) << action.code;
    }
  }
  const TPlcActionInfo* first = actions.FindByCode(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->names.displayName, u"System started");
  EXPECT_EQ(first->names.description, u"This action will be fired only once at the system start-up.");
  EXPECT_EQ(first->parameters[0].names.displayName, u"start time");
  EXPECT_EQ(first->parameters[0].names.description, u"Time of the system start-up.");
  EXPECT_EQ(first->parameters[0].names.name, u"VideoInput") << "names stay the library's";
}

TEST(InstalledTexts, ParametersFromTheTenthOnReadTheNextCodesEmptyIds) {
  InstallCatalogueTexts();
  const TPlcActionInfoList actions;
  const TPlcActionInfo* allTypes = actions.FindByCode(900);
  ASSERT_NE(allTypes, nullptr);
  ASSERT_EQ(allTypes->parameters.size(), 15u);
  EXPECT_EQ(allTypes->parameters[8].names.displayName, u"media channel");
  for (size_t i = 9; i < allTypes->parameters.size(); ++i) {
    EXPECT_EQ(allTypes->parameters[i].names.displayName, u"") << i;
    EXPECT_EQ(allTypes->parameters[i].names.description, u"") << i;
    EXPECT_FALSE(allTypes->parameters[i].names.name.empty()) << i;
  }
  EXPECT_EQ(LoadCatalogueText(69520), u"") << "the first id of code 901";
}

TEST(InstalledTexts, TranslatedModeStaysAndNativeModeShowsTheSameTexts) {
  InstallCatalogueTexts();
  EXPECT_TRUE(MrvActTest_NativeTranslation()) << "the translated mode stays in force";
  const std::vector<std::u16string> translated = AllTexts();
  MrvAct_SetNativeTranslation(false);
  EXPECT_EQ(AllTexts(), translated);
  MrvAct_SetNativeTranslation(true);
}

TEST(InstalledTexts, EveryEnumerationRowHasAText) {
  for (const auto& row : MrvPLC::EnumValueTextRows()) {
    EXPECT_FALSE(LoadCatalogueText(row.id).empty()) << row.type << " " << row.value << " " << row.id;
  }
  EXPECT_EQ(LoadCatalogueText(MrvPLC::kNoEnumValueTextId), u"");
}

// The language module QQA of this program translates 50002 and lacks 50001.
class CatalogueTextsWithLanguageModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const Zantor::ModuleHandle self = Zantor::GetCurrentModuleHandle();
    ASSERT_EQ(::setenv(Zantor::kResourceLanguageVariable, "QQA", 1), 0);
    Zantor::RegisterResourceModule(self);
    Zantor::InitializeResourceLanguage(Zantor::ModuleFileName(self, Zantor::kModulePath));
    ASSERT_EQ(Zantor::LoadResourceString(self, 50002), u"Kommentar") << "the language module is in force";
  }
  void TearDown() override {
    Zantor::SetResourceLanguage(u"");
    ::unsetenv(Zantor::kResourceLanguageVariable);
  }
};

TEST_F(CatalogueTextsWithLanguageModule, TranslatedModeHasTheModulesTextsWithoutFallBack) {
  InstallCatalogueTexts();
  EXPECT_EQ(Comment(), (TNames{u"Kommentar", u""}));
  EXPECT_EQ(TPlcEnumValuesInfo().GetText(5, 1), u"ja");
  EXPECT_EQ(TPlcActionClassInfoList().classes[0].names.displayName, u"Aufzeichnung");
  EXPECT_EQ(EventField(0), (TNames{u"", u""}));

  MrvAct_SetNativeTranslation(false);
  EXPECT_EQ(Comment(), (TNames{u"comment",
                               u"User provided comment on the action. Use to identify quickly your action in the "
                               u"list. Leave empty for default value."}));
  EXPECT_EQ(TPlcEnumValuesInfo().GetText(5, 1), u"yes");
  EXPECT_EQ(EventField(0), (TNames{u"value A", u"64 bit value A"}));
}

std::u16string g_longTextOfPass;

// Loads as a pass does and keeps the long text of the pass's module.
std::u16string LoadKeepingTheLongText(uint32_t id) {
  if (id == 50002) g_longTextOfPass = LoadCatalogueText(49999);
  return LoadCatalogueText(id);
}

TEST_F(CatalogueTextsWithLanguageModule, EachPassReadsItsModuleAndCutsLongTexts) {
  MrvPLC::InstallCatalogueTextPass(true, LoadKeepingTheLongText);
  EXPECT_EQ(g_longTextOfPass, std::u16string(4097, u'z')) << "the language module's text";
  EXPECT_EQ(Comment().display, u"Kommentar");
  MrvPLC::InstallCatalogueTextPass(false, LoadKeepingTheLongText);
  EXPECT_EQ(g_longTextOfPass, std::u16string(4097, u'y')) << "the program's own text";
  EXPECT_EQ(Comment().display, u"comment");
  EXPECT_EQ(LoadCatalogueText(49999), std::u16string(4097, u'y')) << "outside a pass: the own table";
}

TEST(LoadCatalogueText, CutsTextsTo4097Units) {
  const std::u16string text = LoadCatalogueText(49999);
  EXPECT_EQ(text, std::u16string(4097, u'y'));
}

TEST(LoadCatalogueText, NeverSplitsASurrogatePair) {
  // 4096 units, then a pair at units 4097 and 4098.
  const std::u16string text = LoadCatalogueText(49998);
  EXPECT_EQ(text, std::u16string(4096, u'x'));
}

TEST(LoadCatalogueText, MissingIdGivesTheEmptyText) {
  EXPECT_EQ(LoadCatalogueText(49997), u"");
  EXPECT_EQ(LoadCatalogueText(50002), u"comment");
}

}  // namespace
