#include "dialogs/plavik/model/trans_plain_info.h"

#include <gtest/gtest.h>

#include "dialogs/plavik/model/catalogue_text_ids.h"
#include "dialogs/plavik/model/catalogue_text_source.h"
#include "dialogs/plavik/model/enum_text_ids.h"
#include "dialogs/plavik/model/tests/catalogue_probe.h"

namespace PlxPLC {
namespace {

using testing::TMapTexts;

TEST(TransPlainInfo, LoadsTheTextsOfEveryClassAndPointsTheRecordsAtThem) {
  const TPlcTransPlainInfo<TPlavikActionClassPlainInfo, unsigned int> classes(0);
  ASSERT_EQ(classes.Count, static_cast<unsigned>(Plavik_Action_GetNumberOfActionClasses()));
  EXPECT_EQ(classes.Count, 23u);
  ASSERT_EQ(classes.Records.size(), classes.Count);
  ASSERT_EQ(classes.Names.size(), classes.Count);
  ASSERT_EQ(classes.Descriptions.size(), classes.Count);
  EXPECT_EQ(classes.Key, 0u);
  for (unsigned i = 0; i < classes.Count; ++i) {
    const TPlavikActionClassPlainInfo& record = classes.Records[i];
    EXPECT_EQ(record.DisplayNameW, classes.Names[i].c_str()) << i;
    EXPECT_EQ(record.DescriptionW, classes.Descriptions[i].c_str()) << i;
    EXPECT_EQ(classes.Names[i], LoadCatalogueText(ActionClassTextId(record.Code))) << i;
    EXPECT_EQ(classes.Descriptions[i], LoadCatalogueText(ActionClassTextId(record.Code) + 1)) << i;
    EXPECT_FALSE(classes.Names[i].empty()) << i;
  }
}

TEST(TransPlainInfo, EnumerationValuesGetOnlyTheirDisplayName) {
  const TPlcTransPlainInfo<TPlavikEnumPlainInfo, unsigned int> values(0);
  ASSERT_EQ(values.Count, static_cast<unsigned>(Plavik_Action_GetNumberOfEnumValues(0, 0)));
  std::vector<TPlavikEnumPlainInfo> fresh(values.Count);
  ASSERT_EQ(Plavik_Action_EnumerateEnumValues(fresh.data(), static_cast<int32_t>(fresh.size()), 0, 0),
            static_cast<int32_t>(values.Count));
  int bools = 0;
  for (unsigned i = 0; i < values.Count; ++i) {
    const TPlavikEnumPlainInfo& record = values.Records[i];
    EXPECT_EQ(record.DisplayNameW, values.Names[i].c_str()) << i;
    EXPECT_EQ(record.DescriptionW, fresh[i].DescriptionW) << i;  // as the enumeration left it
    EXPECT_EQ(record.NameW, fresh[i].NameW) << i;
    EXPECT_EQ(values.Names[i], LoadCatalogueText(EnumTextId(record.EnumType, record.Value))) << i;
    if (record.EnumType == 1) {
      ++bools;
      EXPECT_EQ(values.Names[i], record.Value == 1 ? u"yes" : u"no");
    }
  }
  EXPECT_EQ(bools, 2);
}

TEST(TransPlainInfo, ParametersOfTheActionOfTheKey) {
  const TPlcTransPlainInfo<TPlavikParameterPlainInfo, unsigned int> parameters(1352);  // 13 parameters
  EXPECT_EQ(parameters.Key, 1352u);
  ASSERT_EQ(parameters.Count, 13u);
  EXPECT_EQ(parameters.Names[0], u"ATM");
  EXPECT_EQ(parameters.Descriptions[0], u"ATM name.");
  EXPECT_EQ(parameters.Names[8], u"tan 2");
  // The tenth parameter takes the ids of the next block, which no action has.
  EXPECT_EQ(parameters.Names[9], u"time stamp 1");
  EXPECT_EQ(parameters.Names[9], LoadCatalogueText(ActionTextId(1353)));

  const TPlcTransPlainInfo<TPlavikParameterPlainInfo, unsigned int> generic(0);
  ASSERT_EQ(generic.Count, 10u);
  EXPECT_EQ(generic.Names[0], u"comment");
  EXPECT_EQ(generic.Names[9], u"general processing timestamp");

  const TPlcTransPlainInfo<TPlavikParameterPlainInfo, unsigned int> unknown(999999);
  EXPECT_EQ(unknown.Count, 0u);
  EXPECT_TRUE(unknown.Names.empty());
  unknown.Apply();
}

TEST(TransPlainInfo, ApplyStoresEachRecordAtItsPosition) {
  SetLocalisedCatalogueTexts(
      std::make_unique<TMapTexts>(std::map<uint32_t, std::u16string>{{32002 + 20 * 352, u"Geldautomat"},
                                                                     {32002 + 20 * 352 + 24, u"Zeitstempel 2"},
                                                                     {32002 + 20 * 352 + 25, u"Zweiter."}}));
  const TPlcTransPlainInfo<TPlavikParameterPlainInfo, unsigned int> parameters(1352);
  parameters.Apply();
  EXPECT_EQ(testing::ParameterTexts(1352, 0).Name, u"Geldautomat");
  EXPECT_EQ(testing::ParameterTexts(1352, 0).Description, u"ATM name.");  // an empty text keeps the old one
  EXPECT_EQ(testing::ParameterTexts(1352, 12), (testing::TEntryTexts{u"Zeitstempel 2", u"Zweiter."}));
  EXPECT_EQ(testing::ParameterTexts(1352, 1).Name, u"new transaction");
}

}  // namespace
}  // namespace PlxPLC
