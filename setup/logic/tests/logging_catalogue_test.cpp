// Names and categories of log entries from this system's type table and the
// two foreign libraries, the category rows, and an absent platform library.
#include "setup/logic/logging_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/tests/test_support.h"
#include "setup/actioneditor/action_type_lookups.h"
#include "setup/logic/foreign_action_names.h"
#include "setup/logic/tests/logging_fixture.h"

namespace {

using logging_test::kPlxZoomIn;
using logging_test::MrvActions;

constexpr int32_t kPlxCameraControl = 3;

TEST(LoggingCatalogue, NamesComeFromTheTypeTableAndTheForeignLibraries) {
  ASSERT_NE(PlxActionNames(), nullptr) << "libPlxActions.so in " PLX_ACTIONS_DIR;
  const TLoggingCatalogue catalogue(&MrvActionNames(), PlxActionNames());
  EXPECT_EQ(catalogue.ActionName(77), "ActionByName");
  EXPECT_EQ(catalogue.Category(77), ActionTypeCategory(77));
  EXPECT_EQ(catalogue.ActionName(8192 + kPlxZoomIn), "ZoomIn");
  EXPECT_EQ(catalogue.Category(8192 + kPlxZoomIn), 8192 + kPlxCameraControl);
  const std::vector<TMrvActionPlainInfo> mrv = MrvActions();
  ASSERT_FALSE(mrv.empty());
  for (const TMrvActionPlainInfo& action : mrv) {
    EXPECT_EQ(catalogue.ActionName(4096 + action.ActionCode), action.NameA) << action.ActionCode;
    EXPECT_EQ(catalogue.Category(4096 + action.ActionCode), 4096 + action.ClassCode) << action.ActionCode;
  }
  // Numbers the libraries do not know: the text, and the bare base as category.
  for (int32_t id : {4096 + 4000, 8192 + 999999}) {
    EXPECT_EQ(catalogue.ActionName(id), kUnknownForeignAction) << id;
    EXPECT_EQ(catalogue.Category(id), id < 8192 ? 4096 : 8192) << id;
  }
  // The platform's numbers are not the recording product's.
  EXPECT_EQ(TLoggingCatalogue(&MrvActionNames(), nullptr).ActionName(4096 + kPlxZoomIn), kUnknownForeignAction);
}

TEST(LoggingCatalogue, AllSystemActionsShowEveryTypeBelow4096AndNoForeignOne) {
  const TLoggingCatalogue catalogue(&MrvActionNames(), PlxActionNames());
  for (int32_t id : {77, 83, 500, 1, 4095}) EXPECT_TRUE(catalogue.Shows(kAllSystemActions, id)) << id;
  for (int32_t id : {4096 + 25, 4096 + 4000, 8192 + kPlxZoomIn, 8192 + 999999})
    EXPECT_FALSE(catalogue.Shows(kAllSystemActions, id)) << id;
  EXPECT_TRUE(catalogue.Shows(ActionTypeCategory(77), 77));
  EXPECT_FALSE(catalogue.Shows(ActionTypeCategory(77) + 1, 77));
  EXPECT_TRUE(catalogue.Shows(8192 + kPlxCameraControl, 8192 + kPlxZoomIn));
  EXPECT_FALSE(catalogue.Shows(4096 + kPlxCameraControl, 8192 + kPlxZoomIn));
}

TEST(LoggingCatalogue, CategoryRowsAreTheFixedOnesThenEachProductsClasses) {
  const TLoggingCatalogue catalogue(&MrvActionNames(), PlxActionNames());
  const std::vector<TComboItem> rows = catalogue.CategoryRows();
  const std::vector<std::pair<std::string, int64_t>> fixed = {
      {"All Halcyra actions", 0}, {"Alarm control", 8},       {"Database", 2},         {"Telemetry control", 3},
      {"Crossbar control", 4},    {"Digital contacts", 5},    {"Video sensor info", 9}, {"Video sensor commands", 10},
      {"System", 1},              {"Time ranges", 6},         {"QUASMERE events", 7},   {"Mirrane", 11}};
  ASSERT_GT(rows.size(), fixed.size());
  for (size_t i = 0; i < fixed.size(); ++i) {
    EXPECT_EQ(rows[i].Text, fixed[i].first) << i;
    EXPECT_EQ(rows[i].Object, fixed[i].second) << i;
  }
  const std::vector<TForeignClassName> mrv = MrvActionNames().Classes();
  const std::vector<TForeignClassName> plx = PlxActionNames()->Classes();
  ASSERT_EQ(rows.size(), fixed.size() + mrv.size() + plx.size());
  ASSERT_EQ(mrv.size(), 7u);
  EXPECT_EQ(rows[fixed.size() + 2].Text, "MRV: Camera control actions");
  EXPECT_EQ(rows[fixed.size() + 2].Object, 4096 + 3);
  EXPECT_EQ(rows[fixed.size() + 6].Object, 4096 + 9);
  const TComboItem& plavik = rows[fixed.size() + mrv.size() + kPlxCameraControl];
  EXPECT_EQ(plavik.Text, "Plavik: " + plx[kPlxCameraControl].DisplayName);
  EXPECT_EQ(plavik.Object, 8192 + kPlxCameraControl);
  EXPECT_EQ(rows.back().Object, 8192 + plx.back().Code);
}

TEST(LoggingCatalogue, WithoutThePlatformLibraryThereAreNoPlavikRowsAndItsActionsAreUnknown) {
  const std::string empty = ::testing::TempDir() + "/no_plx_library";
  std::filesystem::create_directories(empty);
  {
    test_support::ScopedEnv folder("HALCYRA_LIB_DIR", empty);
    EXPECT_EQ(LoadPlxActionNames(), nullptr);
  }
  const TLoggingCatalogue catalogue(&MrvActionNames(), nullptr);
  const std::vector<TComboItem> rows = catalogue.CategoryRows();
  EXPECT_EQ(rows.size(), 12 + MrvActionNames().Classes().size());
  for (const TComboItem& row : rows) EXPECT_EQ(row.Text.rfind("Plavik: ", 0), std::string::npos) << row.Text;
  EXPECT_EQ(catalogue.ActionName(8192 + kPlxZoomIn), kUnknownForeignAction);
  EXPECT_EQ(catalogue.Category(8192 + kPlxZoomIn), 8192);
}

}  // namespace
