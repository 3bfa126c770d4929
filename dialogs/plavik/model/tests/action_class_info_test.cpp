#include "dialogs/plavik/model/action_class_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialogs/plavik/model/tests/installed_catalogue.h"

namespace PlxPLC {
namespace {

class ActionClasses : public testing::InstalledCatalogue {};

TEST_F(ActionClasses, TheListKeepsTheLibrarysOrderOfNamesNotTheCodes) {
  const TPlavikPlcActionClassInfoList classes;
  std::vector<int32_t> codes;
  for (const TPlavikPlcActionClassInfo& info : classes) codes.push_back(info.ClassCode);
  // ATM, Audio, Backup, CameraControl, ... by lower-cased name.
  EXPECT_EQ(codes, (std::vector<int32_t>{6, 2, 7, 3, 21, 8, 5, 4, 20, 16, 15, 14, 11, 18, 12, 13, 22, 0, 19, 17, 1, 9,
                                         10}));
  ASSERT_EQ(classes.size(), 23u);
  const TPlavikPlcActionClassInfo& system = classes[17];
  EXPECT_EQ(system.Names.Name, u"System");
  EXPECT_EQ(system.Names.PlainName, u"System actions");
  EXPECT_EQ(system.Names.Description, u"All actions describing system behaviour.");
  EXPECT_EQ(system.Priority, 1);
  EXPECT_EQ(classes[0].Names.Name, u"ATM");
  EXPECT_EQ(classes[0].Priority, 7);
  EXPECT_EQ(classes[3].Priority, 6) << "CameraControl";
  for (const TPlavikPlcActionClassInfo& info : classes) EXPECT_EQ(info.Flags, 0) << info.ClassCode;
}

TEST_F(ActionClasses, TheTextsAreCopiesThatOutliveTheLibrarysOwn) {
  const TPlavikPlcActionClassInfoList classes;
  const TPlavikPlcActionClassInfo& system = classes[17];
  ASSERT_EQ(system.ClassCode, 0);
  TPlavikActionClassPlainInfo record{};
  record.Code = 0;
  record.DisplayNameW = u"Renamed";
  record.DescriptionW = u"Described again.";
  ASSERT_TRUE(Plavik_Action_SetActionClassPlainInfo(&record));
  EXPECT_EQ(system.Names.PlainName, u"System actions");
  EXPECT_EQ(system.Names.Description, u"All actions describing system behaviour.");
  const TPlavikPlcActionClassInfoList renamed;
  EXPECT_EQ(renamed[17].Names.PlainName, u"Renamed") << "a new list reads the library's texts of the moment";
}

}  // namespace
}  // namespace PlxPLC
