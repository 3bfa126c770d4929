/*
 * Checks how a parameter value moves to and from the value record, and how name texts are taken
 * from the plain info records. The variant's own Type picks the fields that SetFromRecord reads,
 * whatever type the record states, and StoreInRecord writes that type into the record. Ownership
 * differs by direction and type: reading copies texts, writing a string gives the record a text of
 * its own, and writing a named type leaves the record pointing into the variant. A variant must
 * therefore outlive a record that holds its name.
 */
#include "dialogs/plavik/model/parameter_variant.h"

#include <gtest/gtest.h>

#include "compat/com/com.h"
#include "dialogs/plavik/model/name_strings.h"
#include "dialogs/plavik/model/tests/installed_catalogue.h"
#include "dialogs/plavik/model/tests/sample_guid.h"
#include "dialogs/plavik/model/value_record.h"

namespace PlxPLC {
namespace {

using testing::SameGuid;

class ParameterVariant : public testing::InstalledCatalogue {};

TPlavikPlcParameterVariant OfType(int32_t type) {
  TPlavikPlcParameterVariant value;
  value.Type = type;
  return value;
}


TEST_F(ParameterVariant, ABoolReadsTheByteAtEightWhateverTheRecordClaims) {
  TPlcValueRecord record;
  record.Record.Type = pvtInt32;
  // 0x0100 is nonzero as an Int32, but its low byte, which comes first in memory on a
  // little-endian machine, is 0 and reads as false. 0x0101 has a low byte of 1 and reads as true.
  record.Record.Value.Int32 = 0x0100;
  TPlavikPlcParameterVariant value = OfType(pvtBool);
  value.BoolValue = true;
  value.SetFromRecord(record.Record);
  EXPECT_FALSE(value.BoolValue) << "only the low byte";
  record.Record.Value.Int32 = 0x0101;
  value.SetFromRecord(record.Record);
  EXPECT_TRUE(value.BoolValue);
  EXPECT_EQ(value.Type, pvtBool) << "the descriptor stays";
}

TEST_F(ParameterVariant, AnInt32ReadsTheInt32AtEight) {
  TPlcValueRecord record;
  record.Record.Type = pvtInt64;
  record.Record.EnumType = 0x1003;
  // The Int32 shares its storage with the low half of the Int64, so reading this as an Int32 gives
  // 7 and the 5 in the upper half is ignored.
  record.Record.Value.Int64 = 0x0000000500000007;
  // Type numbers without a meaning of their own, here 0x1001 and 99, are read as Int32.
  for (int32_t type : {int32_t{pvtInt32}, 0x1001, 99}) {
    TPlavikPlcParameterVariant value = OfType(type);
    value.Int64Value = 11;
    value.SetFromRecord(record.Record);
    EXPECT_EQ(value.IntValue, 7) << type;
    EXPECT_EQ(value.Int64Value, 11) << "members the type does not name keep theirs";
    // The record carries 0x1003, yet reading does not take over its enumeration type.
    EXPECT_EQ(value.EnumType, 0);
  }
}

TEST_F(ParameterVariant, EachTypeReadsItsOwnFields) {
  const std::u16string name = u"Gate camera";
  TPlcValueRecord record;
  // One record serves all the blocks below. Each fills the member it needs, and the type of the
  // variant decides which one is read.
  record.Record.Value.MediaChannel = {12, name.c_str(), 3};
  TPlavikPlcParameterVariant channel = OfType(pvtMediaChannel);
  channel.SetFromRecord(record.Record);
  EXPECT_EQ(channel.Int64Value, 12);
  EXPECT_EQ(channel.IntValue, 3);
  EXPECT_EQ(channel.StringValue, u"Gate camera");
  // Different addresses mean that the variant no longer depends on the caller's text once it has
  // been read.
  EXPECT_NE(channel.StringValue.c_str(), name.c_str()) << "a copy";

  record.Record.Value.EventType = {-5, u"Alarm"};
  TPlavikPlcParameterVariant event = OfType(pvtEventType);
  event.SetFromRecord(record.Record);
  EXPECT_EQ(event.Int64Value, -5);
  EXPECT_EQ(event.StringValue, u"Alarm");

  record.Record.Value.Resource = {testing::kSampleGuid, u"Door"};
  TPlavikPlcParameterVariant resource = OfType(pvtResource);
  resource.SetFromRecord(record.Record);
  EXPECT_TRUE(SameGuid(resource.GuidValue, testing::kSampleGuid));
  EXPECT_EQ(resource.StringValue, u"Door");

  record.Record.Value.Rect = {1, -2, 3, -4};
  TPlavikPlcParameterVariant rect = OfType(pvtRect);
  rect.SetFromRecord(record.Record);
  // The first word lands in the lowest 16 bits: 1, -2, 3, -4 are 0001, FFFE, 0003 and FFFC, read
  // here from right to left.
  EXPECT_EQ(rect.Int64Value, static_cast<int64_t>(0xFFFC0003FFFE0001));

  // The moment is split into its low 32 bits, its high part and the bias: 0x0BF9 above 0x02EDEC03
  // makes 0x0BF902EDEC03.
  record.Record.Value.DateTime = {0x02EDEC03, 0x0BF9, -60};
  TPlavikPlcParameterVariant when = OfType(pvtDateTime);
  when.SetFromRecord(record.Record);
  EXPECT_EQ(when.DateTimeValue.UTCMilliseconds(), 0x0BF902EDEC03u);
  EXPECT_EQ(when.DateTimeValue.Bias(), -60);

  // String lists travel in the record's Text, outside Value, where the names of the other types
  // are kept.
  record.Record.Text = SysAllocString(u"list");
  TPlavikPlcParameterVariant list = OfType(pvtDataSet);
  list.SetFromRecord(record.Record);
  EXPECT_EQ(list.StringValue, u"list");
}

TEST_F(ParameterVariant, NullTextsGiveTheEmptyText) {
  TPlcValueRecord record;
  for (TPlxValueType type : {pvtWideString, pvtDataSet, pvtEventType, pvtMediaChannel, pvtResource}) {
    TPlavikPlcParameterVariant value = OfType(type);
    // The old text has to give way to the empty one; a null pointer does not mean "keep what is
    // there".
    value.StringValue = u"old";
    value.SetFromRecord(record.Record);
    EXPECT_EQ(value.StringValue, u"") << type;
  }
}

TEST_F(ParameterVariant, WritingAStringReplacesTheRecordsBstrAndWritesEnumerationTypeZero) {
  TPlcValueRecord record;
  record.Record.Text = SysAllocString(u"old text the record held");
  // The first pass replaces the text allocated above, the second the one that the first pass
  // wrote.
  for (TPlxValueType type : {pvtWideString, pvtDataSet}) {
    TPlavikPlcParameterVariant value = OfType(type);
    value.EnumType = 0x1002;
    value.StringValue = u"new";
    value.StoreInRecord(record.Record);
    EXPECT_EQ(record.Record.Type, type);
    // 0x1002 is dropped on purpose of the type: strings are written with enumeration type 0,
    // whereas a media channel below keeps its own.
    EXPECT_EQ(record.Record.EnumType, 0);
    // Fatal on failure, because building a string from a null pointer in the next check would be
    // undefined.
    ASSERT_NE(record.Record.Text, nullptr);
    EXPECT_EQ(std::u16string(record.Record.Text), u"new");
    EXPECT_NE(record.Record.Text, value.StringValue.c_str());
  }
}

TEST_F(ParameterVariant, WritingNamesPointsIntoTheVariantsOwnText) {
  TPlavikPlcParameterVariant channel = OfType(pvtMediaChannel);
  channel.EnumType = 0x1004;
  channel.Int64Value = 12;
  channel.IntValue = 3;
  channel.StringValue = u"Gate camera";
  TPlcValueRecord record;
  channel.StoreInRecord(record.Record);
  EXPECT_EQ(record.Record.Type, pvtMediaChannel);
  EXPECT_EQ(record.Record.EnumType, 0x1004);
  EXPECT_EQ(record.Record.Value.MediaChannel.id, 12);
  EXPECT_EQ(record.Record.Value.MediaChannel.number, 3);
  // Equal addresses show that the name is not copied. The pointer holds only as long as the
  // variant lives and its StringValue is not changed.
  EXPECT_EQ(record.Record.Value.MediaChannel.name, channel.StringValue.c_str());
  EXPECT_EQ(record.Record.Text, nullptr);

  TPlavikPlcParameterVariant resource = OfType(pvtResource);
  resource.GuidValue = testing::kSampleGuid;
  resource.StringValue = u"Door";
  resource.StoreInRecord(record.Record);
  EXPECT_TRUE(SameGuid(record.Record.Value.Resource.id, testing::kSampleGuid));
  EXPECT_EQ(record.Record.Value.Resource.name, resource.StringValue.c_str());
}

TEST_F(ParameterVariant, EveryTypeReadsBackWhatItWrote) {
  TPlavikPlcParameterVariant value;
  // Every member gets a recognisable value, so a read that picks the wrong one shows. The Int64
  // needs more than 32 bits, which would expose a cut to an Int32.
  value.IntValue = -7;
  value.Int64Value = 0x123456789;
  value.DoubleValue = 2.5;
  value.DateTimeValue = Zantor::TZantorDateTime(0x0BF902EDEC03, -60);
  value.StringValue = u"text";
  value.GuidValue = testing::kSampleGuid;
  value.BoolValue = true;
  // Types 0 and 13 are included and end in the default branch, as they are stored and read like an
  // Int32.
  for (int32_t type = 0; type <= 13; ++type) {
    SCOPED_TRACE(type);
    value.Type = type;
    TPlcValueRecord record;
    value.StoreInRecord(record.Record);
    // Starts from a new variant, so whatever matches afterwards came through the record.
    TPlavikPlcParameterVariant read = OfType(type);
    read.SetFromRecord(record.Record);
    switch (type) {
      case pvtBool: EXPECT_TRUE(read.BoolValue); break;
      case pvtInt64:
      case pvtRect: EXPECT_EQ(read.Int64Value, value.Int64Value); break;
      case pvtDouble: EXPECT_EQ(read.DoubleValue, 2.5); break;
      case pvtWideString:
      case pvtDataSet: EXPECT_EQ(read.StringValue, u"text"); break;
      case pvtDateTime:
        EXPECT_EQ(read.DateTimeValue.UTCMilliseconds(), value.DateTimeValue.UTCMilliseconds());
        EXPECT_EQ(read.DateTimeValue.Bias(), -60);
        break;
      case pvtGuid: EXPECT_TRUE(SameGuid(read.GuidValue, testing::kSampleGuid)); break;
      case pvtEventType: EXPECT_EQ(read.Int64Value, value.Int64Value); EXPECT_EQ(read.StringValue, u"text"); break;
      case pvtMediaChannel:
        EXPECT_EQ(read.Int64Value, value.Int64Value);
        EXPECT_EQ(read.IntValue, -7);
        EXPECT_EQ(read.StringValue, u"text");
        break;
      case pvtResource: EXPECT_TRUE(SameGuid(read.GuidValue, testing::kSampleGuid)); EXPECT_EQ(read.StringValue, u"text"); break;
      default: EXPECT_EQ(read.IntValue, -7); break;
    }
  }
}

TEST(NameStrings, EachRecordKindGivesItsUtf16TextsAndNullGivesEmpty) {
  // Value initialisation sets the pointers to null, so fields that are not assigned below test the
  // null case.
  TPlavikActionClassPlainInfo a{};
  a.NameW = u"CameraControl";
  a.DisplayNameW = u"Camera control";
  a.DescriptionW = u"Moves cameras.";
  const TPlcNameStrings names(a);
  EXPECT_EQ(names.Name, u"CameraControl");
  // PlainName is filled from DisplayNameW, the text meant for display, while Name takes NameW.
  EXPECT_EQ(names.PlainName, u"Camera control");
  EXPECT_EQ(names.Description, u"Moves cameras.");
  TPlavikEnumPlainInfo e{};
  e.DisplayNameW = u"yes";
  const TPlcNameStrings value(e);
  EXPECT_EQ(value.Name, u"");
  EXPECT_EQ(value.PlainName, u"yes");
  EXPECT_EQ(value.Description, u"");
  TPlavikActionPlainInfo action{};
  action.DescriptionW = u"d";
  EXPECT_EQ(TPlcNameStrings(action).Description, u"d");
  TPlavikParameterPlainInfo parameter{};
  parameter.NameW = u"Speed";
  EXPECT_EQ(TPlcNameStrings(parameter).Name, u"Speed");
}

}  // namespace
}  // namespace PlxPLC
