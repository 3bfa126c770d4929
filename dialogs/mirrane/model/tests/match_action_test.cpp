// Catalogue entries filled from match templates of the action library (the
// stand-in) and new templates made from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/mirrane/match_action_bytes.h"
#include "dialogs/mirrane/message_buffer.h"
#include "dialogs/mirrane/model/action_info.h"
#include "dialogs/mirrane/model/enum_values_info.h"

namespace {

using MrvPLC::CInternalDlgsMessageBuffer;
using MrvPLC::TPlcActionInfo;
using MrvPLC::TPlcActionInfoList;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kAllTypes = 900;
constexpr size_t kAllTypesParameters = 15;
constexpr size_t kInt32 = 0;
constexpr size_t kWideString = 4;
constexpr size_t kMediaChannel = 8;

// An AllTypes template: the description "door", Int32 7, WideString "x" and
// the media channel {77, number, "Cam"}, the rest open.
Bytes AllTypesTemplate(int32_t number = 4) {
  CInternalDlgsMessageBuffer buffer;
  buffer.WriteInt32(2);
  buffer.WriteInt32(kAllTypes);
  buffer.WriteFlag(true);
  buffer.WriteWideString(u"door");
  for (size_t i = 0; i < kAllTypesParameters; ++i) {
    buffer.WriteFlag(i == kInt32 || i == kWideString || i == kMediaChannel);
    if (i == kInt32) buffer.WriteInt32(7);
    if (i == kWideString) buffer.WriteWideString(u"x");
    if (i == kMediaChannel) {
      buffer.WriteInt64(77);
      buffer.WriteInt32(number);
      buffer.WriteWideString(u"Cam");
    }
  }
  return buffer.Bytes();
}

// A ViewerConnectLive template with both channels given.
Bytes ViewerConnectLiveTemplate() {
  CInternalDlgsMessageBuffer buffer;
  buffer.WriteInt32(2);
  buffer.WriteInt32(25);
  buffer.WriteFlag(true);
  buffer.WriteWideString(u"other");
  for (int i = 0; i < 2; ++i) {
    buffer.WriteFlag(true);
    buffer.WriteInt64(5);
    buffer.WriteInt32(6);
    buffer.WriteWideString(u"v");
  }
  return buffer.Bytes();
}

MRVACTIONHANDLE Template(const Bytes& bytes) {
  MRVACTIONHANDLE match = MrvPLC::CreateMatchActionFromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_NE(match, nullptr);
  return match;
}

Bytes Stored(MRVACTIONHANDLE match) {
  Bytes bytes;
  const int32_t count = MrvPLC::StoreMatchActionToBytes(match, bytes);
  bytes.resize(static_cast<size_t>(count));
  return bytes;
}

// What the dialog shows of an entry: the comment, and per parameter whether
// it is set and its text.
std::vector<std::u16string> Shown(const TPlcActionInfo& action, const MrvPLC::TPlcEnumValuesInfo& enums) {
  std::vector<std::u16string> rows{action.comment};
  for (const auto& parameter : action.parameters) {
    rows.push_back((parameter.set ? u"set " : u"open ") + parameter.value.ToText(enums) + u" " +
                   parameter.value.wideText);
  }
  return rows;
}

std::vector<size_t> SetParameters(const TPlcActionInfo& action) {
  std::vector<size_t> set;
  for (size_t i = 0; i < action.parameters.size(); ++i) {
    if (action.parameters[i].set) set.push_back(i);
  }
  return set;
}

class MatchAction : public ::testing::Test {
 protected:
  void SetUp() override { open_ = MrvActTest_OpenHandles(); }
  void TearDown() override { EXPECT_EQ(MrvActTest_OpenHandles(), open_) << "every handle is closed"; }

  TPlcActionInfoList list_;
  const MrvPLC::TPlcEnumValuesInfo enums_;
  int32_t open_ = 0;
};

TEST_F(MatchAction, ATemplateLoadsIntoTheEntryOfItsAction) {
  MRVACTIONHANDLE match = Template(AllTypesTemplate());
  EXPECT_EQ(MrvPLC::GetMatchActionCode(match), kAllTypes);
  TPlcActionInfo* action = list_.LoadFromMatchAction(match);
  MrvAct_CloseHandle(match);
  ASSERT_EQ(action, list_.FindByCode(kAllTypes));
  EXPECT_EQ(action->comment, u"door");
  EXPECT_EQ(SetParameters(*action), (std::vector<size_t>{kInt32, kWideString, kMediaChannel}));
  EXPECT_EQ(action->parameters[kInt32].value.int32Value, 7);
  EXPECT_EQ(action->parameters[kWideString].value.wideText, u"x");
  const auto& channel = action->parameters[kMediaChannel].value;
  EXPECT_EQ(channel.int64Value, 77);
  EXPECT_EQ(channel.int32Value, 4);
  EXPECT_EQ(channel.wideText, u"Cam");
}

TEST_F(MatchAction, AnEditedEntryMakesATemplateOfTheSameBytesButTheEdit) {
  MRVACTIONHANDLE source = Template(AllTypesTemplate());
  const Bytes source_bytes = Stored(source);
  TPlcActionInfo* action = list_.LoadFromMatchAction(source);
  MrvAct_CloseHandle(source);
  ASSERT_NE(action, nullptr);

  action->parameters[kMediaChannel].value.FromText(u"9", enums_);
  MRVACTIONHANDLE made = action->CreateMatchAction();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(MrvPLC::GetMatchActionCode(made), kAllTypes);
  const Bytes made_bytes = Stored(made);
  MrvAct_CloseHandle(made);

  EXPECT_EQ(made_bytes, AllTypesTemplate(9));
  ASSERT_EQ(made_bytes.size(), source_bytes.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < made_bytes.size(); ++i) {
    if (made_bytes[i] != source_bytes[i]) changed.push_back(i);
  }
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(source_bytes[changed[0]], 0x04);
  EXPECT_EQ(made_bytes[changed[0]], 0x09);
}

TEST_F(MatchAction, AnEmptyCommentWritesTheHeaderWithoutText) {
  const TPlcActionInfo* lost = list_.FindByCode(7);
  ASSERT_NE(lost, nullptr);
  CInternalDlgsMessageBuffer buffer;
  lost->WriteToMessageBuffer(buffer);
  EXPECT_EQ(buffer.Bytes(), (Bytes{2, 0, 0, 0, 7, 0, 0, 0, 0}));

  TPlcActionInfo all_types = *list_.FindByCode(kAllTypes);
  all_types.comment = u"ab";
  CInternalDlgsMessageBuffer with_comment;
  all_types.WriteToMessageBuffer(with_comment);
  const Bytes header(with_comment.Bytes().begin(), with_comment.Bytes().begin() + 19);
  EXPECT_EQ(header, (Bytes{2, 0, 0, 0, 0x84, 3, 0, 0, 1, 3, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}));
  EXPECT_EQ(with_comment.Bytes().size(), 19 + kAllTypesParameters) << "one flag byte per open parameter";

  MRVACTIONHANDLE made = lost->CreateMatchAction();
  ASSERT_NE(made, nullptr);
  TPlcActionInfo copy = *lost;
  copy.comment = u"stale";
  EXPECT_TRUE(copy.ReadFromMatchAction(made));
  EXPECT_EQ(copy.comment, u"") << "a header without text gives the empty comment";
  MrvAct_CloseHandle(made);
}

TEST_F(MatchAction, ATemplateOfAnotherActionChangesNothing) {
  TPlcActionInfo* action = list_.FindByCode(kAllTypes);
  action->comment = u"mine";
  action->parameters[1].set = true;
  action->parameters[1].value.int64Value = 5;
  const std::vector<std::u16string> before = Shown(*action, enums_);

  MRVACTIONHANDLE other = Template(ViewerConnectLiveTemplate());
  EXPECT_FALSE(action->ReadFromMatchAction(other));
  EXPECT_EQ(Shown(*action, enums_), before);
  EXPECT_EQ(list_.LoadFromMatchAction(other), list_.FindByCode(25)) << "its own entry takes it";
  EXPECT_EQ(list_.FindByCode(25)->comment, u"other");
  MrvAct_CloseHandle(other);
  EXPECT_EQ(Shown(*action, enums_), before);
}

TEST_F(MatchAction, BytesCutInsideAParameterKeepWhatWasReadAndOpenTheRest) {
  TPlcActionInfo* action = list_.FindByCode(kAllTypes);
  for (auto& parameter : action->parameters) parameter.set = true;
  const Bytes whole = AllTypesTemplate();
  // Inside the media channel entry, the third present one: its flag, id and two bytes of its number.
  const size_t channel_entry = whole.size() - (1 + 8 + 4 + 4 + 8) - 6;
  ASSERT_EQ(whole[channel_entry], 1);
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(channel_entry + 1 + 8 + 2));
  CInternalDlgsMessageBuffer buffer(cut.data(), cut.size());

  EXPECT_FALSE(action->ReadFromMessageBuffer(buffer));
  EXPECT_FALSE(buffer.Valid());
  EXPECT_EQ(action->comment, u"door");
  EXPECT_EQ(SetParameters(*action), (std::vector<size_t>{kInt32, kWideString}));
  EXPECT_EQ(action->parameters[kInt32].value.int32Value, 7);
  EXPECT_EQ(action->parameters[kWideString].value.wideText, u"x");
  EXPECT_EQ(action->parameters[kMediaChannel].value.int64Value, 0) << "a value not read whole is not taken";
}

TEST_F(MatchAction, NoActionCodeMatchesNoEntry) {
  EXPECT_EQ(MrvPLC::GetMatchActionCode(nullptr), 2147483647);
  const int32_t values[] = {3, 1};
  MRVACTIONHANDLE plain = MrvActTest_Create(25, values, 2);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(MrvPLC::GetMatchActionCode(plain), 2147483647) << "an action is no match template";
  EXPECT_EQ(list_.LoadFromMatchAction(plain), nullptr);
  MrvAct_CloseHandle(plain);

  TPlcActionInfo* action = list_.FindByCode(kAllTypes);
  action->comment = u"mine";
  EXPECT_FALSE(action->ReadFromMatchAction(nullptr)) << "no bytes";
  EXPECT_EQ(action->comment, u"mine");
}

TEST_F(MatchAction, EveryParameterTypeSurvivesTheTripThroughTheLibrary) {
  TPlcActionInfo action = *list_.FindByCode(kAllTypes);
  const std::u16string texts[kAllTypesParameters] = {
      u"-12", u"123456789012", u"2024/12/31 23:59:58,999 GMT+14:00", u"Grüße", u"Grüße ☃", u"True",
      u"ffffffff-0000-1111-2222-333344445555", u"event", u"3", u"resource", u"Auto", u"Alpha", u"-1.5e-07",
      u"-1 0 32767 -32768", u"1 2 3 4 5 'a', 6 7 8 9 10 'b'"};
  for (size_t i = 0; i < kAllTypesParameters; ++i) {
    action.parameters[i].value.FromText(texts[i], enums_);
    action.parameters[i].set = true;
  }
  action.comment = u"every";
  MRVACTIONHANDLE made = action.CreateMatchAction();
  ASSERT_NE(made, nullptr);
  TPlcActionInfo* loaded = list_.LoadFromMatchAction(made);
  MrvAct_CloseHandle(made);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Shown(*loaded, enums_), Shown(action, enums_));
}

}  // namespace
