#include "dialogs/plavik/model/catalogue_text_source.h"

#include <gtest/gtest.h>

#include "dialogs/plavik/model/tests/catalogue_probe.h"
#include "platform/actions/include/plx_actions.h"

namespace PlxPLC {
namespace {

using testing::TMapTexts;

TEST(CatalogueTextSource, NativeTextsAreTheTableOfTheModuleHoldingTheCode) {
  EXPECT_EQ(NativeCatalogueTexts().Text(32020), u"System started");
  EXPECT_EQ(NativeCatalogueTexts().Text(30002), u"comment");
  EXPECT_EQ(NativeCatalogueTexts().Text(31999), u"");  // an unlisted enumeration value
  EXPECT_EQ(NativeCatalogueTexts().Text(32000), u"");
  // A text with a backslash in the table arrives as the catalogue has it.
  EXPECT_EQ(NativeCatalogueTexts().Text(33509), u"POST parameters (optional, separate lines with \\r\\n).");
  EXPECT_EQ(TModuleCatalogueTexts(nullptr).Text(32021), u"This action will be fired only once at the system start-up.");
  // The action library exports no table of its own.
  EXPECT_EQ(TModuleCatalogueTexts(reinterpret_cast<const void*>(&Plavik_Action_GetNumberOfActions)).Text(32020), u"");
}

TEST(CatalogueTextSource, LocalisedTextsAreTheNativeOnesUntilASourceIsInstalled) {
  EXPECT_TRUE(UseLocalisedTexts());  // the state at load
  EXPECT_EQ(&LocalisedCatalogueTexts(), &NativeCatalogueTexts());
  EXPECT_EQ(LoadCatalogueText(32020), u"System started");

  SetLocalisedCatalogueTexts(
      std::make_unique<TMapTexts>(std::map<uint32_t, std::u16string>{{32020, u"System gestartet"}}));
  EXPECT_EQ(LoadCatalogueText(32020), u"System gestartet");
  EXPECT_EQ(LoadCatalogueText(32021), u"");  // no fallback here: the action library keeps its text
  SetUseLocalisedTexts(false);
  EXPECT_EQ(LoadCatalogueText(32020), u"System started");
  EXPECT_EQ(LoadCatalogueText(32021), u"This action will be fired only once at the system start-up.");

  SetUseLocalisedTexts(true);
  SetLocalisedCatalogueTexts(nullptr);
  EXPECT_EQ(LoadCatalogueText(32020), u"System started");
}

TEST(CatalogueTextSource, LongTextsArriveCut) {
  const std::u16string long_text(5000, u'x');
  SetLocalisedCatalogueTexts(std::make_unique<TMapTexts>(std::map<uint32_t, std::u16string>{
      {1, long_text},
      {2, long_text.substr(0, 4097)},
      {3, long_text.substr(0, 4096)},
      {4, long_text.substr(0, 4098)},
  }));
  EXPECT_EQ(LoadCatalogueText(1), long_text.substr(0, 4097));
  EXPECT_EQ(LoadCatalogueText(4).size(), 4097u);
  EXPECT_EQ(LoadCatalogueText(2).size(), 4097u);
  EXPECT_EQ(LoadCatalogueText(3).size(), 4096u);
}

}  // namespace
}  // namespace PlxPLC
