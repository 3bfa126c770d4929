#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/actions/mrvtext/mrv_entries.h"
#include "platform/actions/mrvtext/tests/mrv_test_support.h"

namespace PlxPLC {
namespace {

using mrv_tests::Described;
using mrv_tests::Restored;
using mrv_tests::U8;

class MrvMapsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    mrv_tests::BuildCatalogue();
    InitializeMrvTextMaps();
  }

  // The restored action, released by the test.
  static TPlxAction* Restore(std::u16string_view text) { return static_cast<TPlxAction*>(RestoreFromMrvText(text)); }
};

TEST_F(MrvMapsTest, BothMapsHoldEveryKeyAndFindThemWithoutRegardToCase) {
  EXPECT_EQ(RestoreMapSize(), 330u);
  EXPECT_EQ(DescriptionMapSize(), 326u);
  ASSERT_NE(FindRestoreEntry(u"USERLOGIN"), nullptr);
  EXPECT_EQ(U8(FindRestoreEntry(u"USERLOGIN")->key), "UserLogin");
  EXPECT_EQ(FindDescriptionEntry(u"USERLOGIN"), FindRestoreEntry(u"userlogin"));
  EXPECT_TRUE(HasMrvDescription(u"blockingfilterdeactivate"));
  EXPECT_FALSE(HasMrvDescription(u"AxleLoad"));
  EXPECT_EQ(FindRestoreEntry(u"UserLogi"), nullptr);
  // Building again changes nothing.
  InitializeMrvTextMaps();
  EXPECT_EQ(RestoreMapSize(), 330u);
}

TEST_F(MrvMapsTest, EnumerationsKeepTheirTypeCodes) {
  TPlxAction* failed = Restore(u"UserLoginFailed(\"u\", \"h\", 4)");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->ReferenceCount(), 1);
  int32_t reason = 0;
  EXPECT_TRUE(failed->GetInt32Parameter(u"RejectReason", &reason));
  EXPECT_EQ(reason, 4);
  EXPECT_EQ(failed->GetParameterType(u"RejectReason"), pvtInt32);
  EXPECT_EQ(failed->GetParameterEnumType(u"RejectReason"), 4106);
  failed->Release();

  TPlxAction* input = Restore(u"DigitalInput(3, 1)");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetParameterEnumType(u"State"), 4096);
  input->Release();
}

TEST_F(MrvMapsTest, AnEntryWithStepsOnAnEmptyListGivesAnActionWithoutParameters) {
  TPlxAction* login = Restore(u"UserLogin()");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(U8(login->GetActionName()), "UserLogin");
  EXPECT_EQ(login->GetNumberOfParameters(), 0);
  login->Release();
}

TEST_F(MrvMapsTest, LabelledStepsWaitForTheirToken) {
  // User2 takes only a token of its label; the unlabelled Host step takes any.
  EXPECT_EQ(Restored(u"UserLogin(\"a\", \"b\", \"c\")"), "UserLogin (User1: \"a\", Host: \"b\")");
  EXPECT_EQ(Restored(u"UserLogin(\"a\", user2: \"x\", \"c\")"), "UserLogin (User1: \"a\", User2: \"x\", Host: \"c\")");
  EXPECT_EQ(Restored(u"UserLogin(\"a\", User: \"x\", \"c\")"), "UserLogin (User1: \"a\", Host: \"x\")");
  // A later labelled token is not reached before the earlier ones are taken.
  EXPECT_EQ(Restored(u"SensorVideoAlarm(3, 0, VMDGroup: 1, ADArea: 2)"),
            "SensorVideoAlarm (Channel: 3, SensorType: 0, VMDGroup: 1)");
}

TEST_F(MrvMapsTest, ConversionsWithoutEntryGiveNothing) {
  EXPECT_EQ(RestoreFromMrvText(u"NoSuchAction(1)"), nullptr);
  EXPECT_EQ(RestoreFromMrvText(u"!UserLogin(\"a\")"), nullptr);
  TPlxAction* axle = new TPlxAction(u"AxleLoad", true);
  EXPECT_EQ(U8(DescribeAsMrvText(*axle)), "");
  axle->Release();
  EXPECT_EQ(Described(u"ABCDisconnect ()"), "ABCDisconnect ()");
}

TEST_F(MrvMapsTest, InPlaceConversionGivesThePlatformTextOrNothing) {
  std::u16string text = u"StopEvent({ 12, \"Door\" })";
  ConvertMrvTextInPlace(text);
  EXPECT_EQ(U8(text), "StopEvent (TypeID: { 12, \"Door\" })");
  text = u"StopEvent({ 12, \"Door\" }";
  ConvertMrvTextInPlace(text);
  EXPECT_EQ(text, u"");
}

// Hooks run in place of the steps; a failure releases the half-built action.
TEST_F(MrvMapsTest, SpecialHooksReplaceTheStepsAndAFailureReleasesTheAction) {
  static const TMrvStep kSteps[] = {{TMrvKind::MediaChannel, u"Camera", nullptr, 0},
                                    {TMrvKind::Int32, u"Speed", nullptr, 0}};
  static const TMrvSpecialHooks kHooks = {
      [](const TMrvEntry& entry, ActionBuilder& builder, TokenList& tokens) {
        // The steps in reverse order.
        RunRestoreSteps(entry.RestoreSteps().subspan(1), builder, tokens);
        RunRestoreSteps(entry.RestoreSteps().first(1), builder, tokens);
      },
      [](const TMrvEntry& entry, ActionBuilder& builder, DescriptionContext& context) {
        context.MrvName = u"Other";
        RunDescriptionSteps(entry.DescriptionSteps(), builder, context.Items);
        context.Items.push_back(u"\"fixed\"");
      }};
  const TMrvEntry entry{u"ZoomIn", u"ZoomIn", kSteps, 2, true, kSteps, 2, u"Reverse", &kHooks};
  std::optional<TMrvParsedText> parsed = ReadMrvText(u"ZoomIn(5, 7)");
  ASSERT_TRUE(parsed);
  ActionBuilder builder;
  RunRestoreEntry(entry, builder, parsed->Tokens);
  EXPECT_EQ(U8(PlatformText(*builder.Action())), "ZoomIn (Camera: 7, Speed: 5)");
  DescriptionContext context;
  RunDescriptionEntry(entry, builder, context);
  EXPECT_EQ(U8(context.MrvName), "Other");
  ASSERT_EQ(context.Items.size(), 3u);
  EXPECT_EQ(U8(context.Items[2]), "\"fixed\"");

  static const TMrvSpecialHooks kFailing = {
      [](const TMrvEntry&, ActionBuilder&, TokenList&) { throw std::runtime_error("step failed"); }, nullptr};
  const TMrvEntry failing{u"ZoomIn", u"ZoomIn", kSteps, 2, true, kSteps, 2, u"Failing", &kFailing};
  const int32_t open = OpenHandleCount();
  ActionBuilder failed;
  EXPECT_THROW(RunRestoreEntry(failing, failed, parsed->Tokens), std::runtime_error);
  EXPECT_FALSE(failed.HasAction());
  EXPECT_EQ(OpenHandleCount(), open);
}

// Eight threads on the same texts give what one thread gives.
TEST_F(MrvMapsTest, ThreadsConvertTheSameTextsAlike) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < 1000; ++i) {
    const std::u16string n = Zantor::Utf8ToWide(std::to_string(i));
    switch (i % 5) {
      case 0:
        texts.push_back(u"UserLogin(\"u" + n + u"\", User2: \"b\", \"h\", ClientType: " + n + u")");
        break;
      case 1:
        texts.push_back(u"SensorVideoAlarm({ " + n + u", 3, \"Gate\" }, 0, AlarmArea: { 1, -2, " + n + u", 4 })");
        break;
      case 2:
        texts.push_back(u"SetupChanged(\"u\", \"h\", \"2024/03/05 12:00:00,000 GMT+01:00\", 2, { " + n +
                        u", \"Door\" }, 1, Details: \"d" + n + u"\")");
        break;
      case 3:
        texts.push_back(u"ChangeADParameterSet(7, { \"00112233-4455-6677-8899-AABBCCDDEEFF\", \"Set " + n + u"\" })");
        break;
      default:
        texts.push_back(u"CustomAction(" + n + u"00000000, \"x\")");
        break;
    }
  }
  const auto convert = [&texts] {
    std::vector<std::string> results;
    for (const std::u16string& text : texts) {
      const std::string restored = Restored(text);
      results.push_back(restored);
      results.push_back(Described(Zantor::Utf8ToWide(restored)));
    }
    return results;
  };
  const std::vector<std::string> expected = convert();
  EXPECT_EQ(expected[1], "UserLogin (\"u0\", User2: \"b\", \"h\", ClientType: 0)");
  std::vector<std::vector<std::string>> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results) threads.emplace_back([&result, &convert] { result = convert(); });
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace PlxPLC
