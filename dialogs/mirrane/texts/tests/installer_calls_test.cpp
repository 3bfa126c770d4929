// The calls of the installer as the action library (the stand-in) records
// them, with the texts the installer loads marked in the same record, and the
// enumeration table of text ids.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dialogs/mirrane/texts/catalogue_texts.h"
#include "dialogs/mirrane/texts/trans_plain_info.h"
#include "mrv_actions.h"

namespace {

using MrvPLC::EnumValueTextId;

std::u16string LoadMarked(uint32_t id) {
  MrvActTest_AddCallLogLine(("load " + std::to_string(id)).c_str());
  return MrvPLC::LoadCatalogueText(id);
}

std::vector<std::string> Lines(const char* log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Line(const char* call, std::initializer_list<int64_t> arguments = {}) {
  std::string line = call;
  for (int64_t argument : arguments) line += " " + std::to_string(argument);
  return line;
}

std::string Load(int64_t id) { return Line("load", {id}); }

// What MrvActions holds, read before the installation.
struct TCatalogue {
  std::vector<int32_t> classes;
  std::vector<std::pair<int32_t, int32_t>> values;
  std::vector<std::pair<int32_t, int32_t>> actions;  // code, parameter count

  TCatalogue() {
    std::vector<TMrvActionClassPlainInfo> classRecords(static_cast<size_t>(MrvAct_GetNumberOfActionClasses()));
    classRecords.resize(static_cast<size_t>(
        MrvAct_EnumerateActionClasses(classRecords.data(), static_cast<uint32_t>(classRecords.size()))));
    for (const auto& r : classRecords) classes.push_back(r.ClassCode);
    std::vector<TMrvEnumPlainInfo> valueRecords(static_cast<size_t>(MrvAct_GetNumberOfEnumValues(2147483647)));
    valueRecords.resize(static_cast<size_t>(
        MrvAct_EnumerateEnumValues(valueRecords.data(), static_cast<uint32_t>(valueRecords.size()), 2147483647)));
    for (const auto& r : valueRecords) values.emplace_back(r.ParameterType, r.Value);
    std::vector<TMrvActionPlainInfo> actionRecords(static_cast<size_t>(MrvAct_GetNumberOfActions()));
    actionRecords.resize(static_cast<size_t>(
        MrvAct_EnumerateActions(actionRecords.data(), static_cast<uint32_t>(actionRecords.size()))));
    for (const auto& r : actionRecords) {
      actions.emplace_back(r.ActionCode, MrvAct_GetNumberOfActionParameters(r.ActionCode));
    }
  }
};

// The record of one pass as the installer must make it.
std::vector<std::string> ExpectedPass(const TCatalogue& catalogue, bool translated) {
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };
  add(Line("MrvAct_SetNativeTranslation", {translated ? 1 : 0}));

  const auto classCount = static_cast<int64_t>(catalogue.classes.size());
  add(Line("MrvAct_GetNumberOfActionClasses"));
  add(Line("MrvAct_EnumerateActionClasses", {classCount}));
  for (int32_t c : catalogue.classes) {
    add(Load(51400 + 2 * c));
    add(Load(51401 + 2 * c));
  }
  for (int32_t c : catalogue.classes) add(Line("MrvAct_SetActionClassPlainInfo", {c}));

  const auto valueCount = static_cast<int64_t>(catalogue.values.size());
  add(Line("MrvAct_GetNumberOfEnumValues", {2147483647}));
  add(Line("MrvAct_EnumerateEnumValues", {valueCount, 2147483647}));
  for (const auto& [type, value] : catalogue.values) add(Load(EnumValueTextId(type, value)));
  for (const auto& [type, value] : catalogue.values) add(Line("MrvAct_SetEnumValuePlainInfo", {type, value}));

  const auto actionCount = static_cast<int64_t>(catalogue.actions.size());
  add(Line("MrvAct_GetNumberOfActions"));
  add(Line("MrvAct_EnumerateActions", {actionCount}));
  for (const auto& [code, count] : catalogue.actions) {
    add(Load(51500 + 20 * code));
    add(Load(51501 + 20 * code));
  }
  for (const auto& [code, count] : catalogue.actions) add(Line("MrvAct_SetActionPlainInfo", {code}));
  for (const auto& [code, count] : catalogue.actions) {
    add(Line("MrvAct_GetNumberOfActionParameters", {code}));
    add(Line("MrvAct_EnumerateActionParameters", {count, code}));
    for (int32_t i = 0; i < count; ++i) {
      add(Load(51502 + 20 * code + 2 * i));
      add(Load(51503 + 20 * code + 2 * i));
    }
    for (int32_t i = 0; i < count; ++i) add(Line("MrvAct_SetActionParameterPlainInfo", {code, i}));
  }

  add(Line("MrvAct_GetMatchActionDescriptionInfo"));
  add(Load(50002));
  add(Load(50001));
  add(Line("MrvAct_SetMatchActionDescriptionPlainInfo"));
  add(Line("MrvAct_GetEventDescriptionInfo"));
  add(Load(50008));
  add(Load(50009));
  add(Line("MrvAct_SetEventDescriptionPlainInfo"));
  for (int32_t i = 0; i < 14; ++i) {
    add(Line("MrvAct_GetEventFieldInfo", {i}));
    add(Load(50010 + 2 * i));
    add(Load(50011 + 2 * i));
    add(Line("MrvAct_SetEventFieldPlainInfo", {i}));
  }
  return lines;
}

TEST(CatalogueTextInstaller, EachPassEnumeratesLoadsEveryTextOfAKindThenSetsItsRecords) {
  const TCatalogue catalogue;
  ASSERT_EQ(catalogue.values.size(), 8u);
  MrvActTest_ClearCallLog();
  MrvPLC::InstallCatalogueTextPass(false, LoadMarked);
  MrvPLC::InstallCatalogueTextPass(true, LoadMarked);

  std::vector<std::string> expected = ExpectedPass(catalogue, false);
  const std::vector<std::string> second = ExpectedPass(catalogue, true);
  expected.insert(expected.end(), second.begin(), second.end());
  const std::vector<std::string> lines = Lines(MrvActTest_CallLog());
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

TEST(CatalogueTextInstaller, InstallCatalogueTextsRunsTheNativeThenTheTranslatedPass) {
  const TCatalogue catalogue;
  MrvActTest_ClearCallLog();
  MrvPLC::InstallCatalogueTexts();

  std::vector<std::string> expected;
  for (bool translated : {false, true}) {
    for (std::string& line : ExpectedPass(catalogue, translated)) {
      if (!line.starts_with("load ")) expected.push_back(std::move(line));
    }
  }
  const std::vector<std::string> lines = Lines(MrvActTest_CallLog());
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i + 1;
  EXPECT_TRUE(MrvActTest_NativeTranslation()) << "the translated mode stays in force";
}

TEST(CatalogueTextInstaller, ARecordKeepsWhatTheLibraryFilledExceptItsTwoTexts) {
  MrvPLC::TPlcTransActionInfo actions(0);
  std::vector<TMrvActionPlainInfo> fresh(static_cast<size_t>(MrvAct_GetNumberOfActions()));
  fresh.resize(static_cast<size_t>(MrvAct_EnumerateActions(fresh.data(), static_cast<uint32_t>(fresh.size()))));
  ASSERT_EQ(actions.Count(), static_cast<int32_t>(fresh.size()));
  ASSERT_EQ(actions.Records().size(), fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i) {
    const TMrvActionPlainInfo& record = actions.Records()[i];
    EXPECT_EQ(record.ActionCode, fresh[i].ActionCode);
    EXPECT_EQ(record.ParameterCount, fresh[i].ParameterCount);
    EXPECT_EQ(record.NameW, fresh[i].NameW);
    EXPECT_EQ(record.DisplayNameA, fresh[i].DisplayNameA) << "the 8-bit texts are not the installer's";
    EXPECT_EQ(record.DisplayNameW, actions.DisplayNames()[i].c_str());
    EXPECT_EQ(record.DescriptionW, actions.Descriptions()[i].c_str());
    const uint32_t id = 51500 + 20 * static_cast<uint32_t>(record.ActionCode);
    EXPECT_EQ(actions.DisplayNames()[i], MrvPLC::LoadCatalogueText(id));
    EXPECT_EQ(actions.Descriptions()[i], MrvPLC::LoadCatalogueText(id + 1));
  }

  const MrvPLC::TPlcTransParameterInfo parameters(900);
  EXPECT_EQ(parameters.GetKey(), 900);
  EXPECT_EQ(parameters.Count(), 15);
  EXPECT_EQ(parameters.DisplayNames()[0], u"Int32 value");
  EXPECT_EQ(parameters.DisplayNames()[9], u"");

  const MrvPLC::TPlcTransEnumInfo values(2147483647);
  ASSERT_EQ(values.Count(), 8);
  EXPECT_EQ(values.Records()[0].ParameterType, 5);
  EXPECT_EQ(values.Records()[0].Value, 0);
  EXPECT_EQ(values.DisplayNames()[0], u"no");
  EXPECT_EQ(values.Descriptions()[0], u"");
}

TEST(CatalogueTextInstaller, FewerEnumeratedActionsInstallFewer) {
  MrvActTest_SetNumberOfActions(2);
  MrvActTest_ClearCallLog();
  MrvPLC::InstallCatalogueTextPass(true);
  MrvActTest_SetNumberOfActions(-1);
  int actionSets = 0, parameterEnumerations = 0;
  for (const std::string& line : Lines(MrvActTest_CallLog())) {
    actionSets += line.starts_with("MrvAct_SetActionPlainInfo ") ? 1 : 0;
    parameterEnumerations += line.starts_with("MrvAct_EnumerateActionParameters ") ? 1 : 0;
  }
  EXPECT_EQ(actionSets, 2);
  EXPECT_EQ(parameterEnumerations, 2);
}

struct TEnumCase {
  int32_t type;
  int32_t value;
  uint32_t id;
};

TEST(EnumValueTextId, GivesTheIdOfTheFirstRowOfTypeAndValue) {
  const TEnumCase cases[] = {
      {5, 1, 50003},    {5, 0, 50004},    {10, 2, 50102},   {17, 12, 50177},  {24, 79, 50276},
      {34, 256, 50344}, {96, 32, 50987},  {97, 5, 50425},   {98, 6, 50446},   {99, 1, 50990},
      {99, 2289, 51158}, {10, 3, 51499},  {19, 0, 51499},   {5, 2, 51499},    {99, 5, 51499},
      {2147483647, 0, 51499},
  };
  for (const TEnumCase& c : cases) EXPECT_EQ(EnumValueTextId(c.type, c.value), c.id) << c.type << " " << c.value;
}

TEST(EnumValueTextId, TheTableHas561RowsOf72Types) {
  const auto rows = MrvPLC::EnumValueTextRows();
  EXPECT_EQ(rows.size(), 561u);
  std::vector<int32_t> types;
  for (const auto& row : rows) {
    if (types.empty() || types.back() != row.type) types.push_back(row.type);
  }
  EXPECT_EQ(types.size(), 72u);
  EXPECT_EQ(types.front(), 5);
  EXPECT_EQ(types.back(), 99);
}

}  // namespace
