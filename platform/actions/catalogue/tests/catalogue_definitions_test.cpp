#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "framework/base/text_convert.h"
#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/catalogue/tests/built_catalogue.h"

// The texts of the filled definitions tables as the entries hold them.

namespace PlxPLC {
namespace {

using catalogue_tests::Built;

const TPlxParameterInternalInfo* FindParameter(const TPlxActionCatalogue& catalogue, std::u16string_view action,
                                               std::u16string_view name) {
  const TPlxActionRef entry = catalogue.FindAction(action);
  if (!entry) return nullptr;
  for (const TPlxParameterInternalInfo& parameter : entry->Parameters()) {
    if (parameter.NameW() == name) return &parameter;
  }
  return nullptr;
}

// Puts the switch back to on, the state after loading.
struct TNativeSwitchGuard {
  ~TNativeSwitchGuard() { SetNativeTranslation(true); }
};

TEST(CatalogueDefinitionsTest, LineBreakMarksInTheRawCommandTextsAreFourCharacters) {
  for (const auto& [action, parameter] : {std::pair{u"IPCameraRawCommand", u"POST"},
                                          std::pair{u"IPCameraRawCommandEx", u"HTTPMessageBody"}}) {
    SCOPED_TRACE(Zantor::WideToUtf8(action));
    const TPlxParameterInternalInfo* entry = FindParameter(Built(), action, parameter);
    ASSERT_TRUE(entry);
    const std::u16string& text = entry->DescriptionW();
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), std::u16string({u'\\', u'r', u'\\', u'n', u')', u'.'}));
    EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
    EXPECT_EQ(entry->DescriptionA(), Zantor::WideToUtf8(text));
    EXPECT_EQ(entry->DescriptionA(), entry->DescriptionUtf8());
  }
  const TPlxParameterInternalInfo* post = FindParameter(Built(), u"IPCameraRawCommand", u"POST");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->DescriptionW().size(), 53u);
  EXPECT_EQ(post->DescriptionUtf8(), "POST parameters (optional, separate lines with \\r\\n).");
}

TEST(CatalogueDefinitionsTest, CommandUrlTextsCarryTheExampleAddress) {
  for (const char16_t* action : {u"IPCameraRawCommand", u"IPCameraRawCommandEx"}) {
    const TPlxParameterInternalInfo* url = FindParameter(Built(), action, u"URL");
    ASSERT_TRUE(url) << Zantor::WideToUtf8(action);
    EXPECT_EQ(url->DescriptionW(), u"Complete command URL (like http://192.168.0.100:80/set?daynight=night).");
    EXPECT_EQ(url->DescriptionW().size(), 71u);
    EXPECT_EQ(url->DisplayNameW(), u"url");
  }
}

TEST(CatalogueDefinitionsTest, DegreeSignsAreOneUnitAndTwoBytes) {
  const TPlxParameterInternalInfo* alpha = FindParameter(Built(), u"MoveToAbsolutePosition", u"Alpha");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->DescriptionW(), u"Alpha angle (-180\u00B0/+180\u00B0).");
  EXPECT_EQ(alpha->DescriptionW().size(), 26u);
  const std::string bytes = {0x41, 0x6c, 0x70, 0x68, 0x61, 0x20, 0x61, 0x6e, 0x67, 0x6c, 0x65, 0x20, 0x28, 0x2d,
                             0x31, 0x38, 0x30, '\xc2', '\xb0', 0x2f, 0x2b, 0x31, 0x38, 0x30, '\xc2', '\xb0', 0x29, 0x2e};
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(alpha->DescriptionUtf8(), bytes);
  EXPECT_EQ(alpha->DescriptionA(), bytes);
  const TPlxParameterInternalInfo* beta = FindParameter(Built(), u"MoveToAbsolutePosition", u"Beta");
  ASSERT_TRUE(beta);
  EXPECT_EQ(beta->DescriptionUtf8(), "Beta angle (-90\xc2\xb0/+90\xc2\xb0).");
}

TEST(CatalogueDefinitionsTest, TranslatedDisplayNameLeavesTheBuiltInOne) {
  TNativeSwitchGuard guard;
  TPlxActionCatalogue catalogue;
  BuildActionCatalogue(catalogue);
  const TPlxActionRef entry = catalogue.FindAction(u"ABCConnect");
  ASSERT_TRUE(entry);
  SetNativeTranslation(false);
  EXPECT_EQ(entry->DisplayNameW(), u"ABCConnect");
  entry->SetTexts(u"Zoom rein", u"");
  EXPECT_EQ(entry->DisplayNameW(), u"Zoom rein");
  EXPECT_EQ(entry->DisplayNameUtf8(), "Zoom rein");
  EXPECT_EQ(entry->DescriptionW(), u"Connect audio back channel.");
  SetNativeTranslation(true);
  EXPECT_EQ(entry->DisplayNameW(), u"ABC connect");
  EXPECT_EQ(entry->DisplayNameA(), "ABC connect");
  EXPECT_EQ(entry->DescriptionW(), u"Connect audio back channel.");
}

}  // namespace
}  // namespace PlxPLC
