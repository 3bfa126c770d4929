// The motion detection template settings: the 3920-byte record moved into a
// template's "Params" node and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dbi/registry/setup/vmd_template.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Every byte its own pattern, the never-stored padding byte 0.
TVMDParams Patterned(uint8_t seed) {
  TVMDParams params;
  auto* bytes = reinterpret_cast<uint8_t*>(&params);
  for (size_t i = 0; i < sizeof params; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  for (TVMDField& field : params.VmdSet.Fields) field.Padding = 0;
  return params;
}

bool SameBytes(const TVMDParams& a, const TVMDParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class SetupVmdTemplateTest : public SetupTest {
 public:
  TPlxRegNode* Template() { return setup->Root()->GetSubNode("Template", true); }
  // The node below the template's "Params" ("" for "Params" itself).
  TPlxRegNode* At(const std::string& path) {
    return setup->GetNode(("/Template/Params" + (path.empty() ? "" : "/" + path)).c_str());
  }
};

TEST_F(SetupVmdTemplateTest, WithoutParamsTheRecordStaysAsItWas) {
  TPlxRegNode* node = Template();
  node->WriteInt32("Order", 0);
  TVMDParams params = Filled<TVMDParams>(0xA5);
  EXPECT_FALSE(ReadVMDParams(*node, params));
  EXPECT_TRUE(SameBytes(params, Filled<TVMDParams>(0xA5)));
}

TEST_F(SetupVmdTemplateTest, WrittenRecordReadsBackByteForByte) {
  const TVMDParams written = Patterned(3);
  WriteVMDParams(*Template(), written);
  TVMDParams read{};
  EXPECT_TRUE(ReadVMDParams(*Template(), read));
  EXPECT_TRUE(SameBytes(read, written));

  // The values under their names and types, misspellings included.
  TPlxRegNode* settings = At("VmdSet/VMDSettings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->ValueCount(), 11);
  EXPECT_EQ(settings->FindValue("Supression")->Type(), ntInt32);
  EXPECT_EQ(settings->ReadInt32("VMDFlags"), written.VmdSet.VMDSettings.VMDFlags);
  EXPECT_EQ(settings->FindValue("NumPreAlarms")->Type(), ntBytes);
  TPlxRegNode* last = At("VmdSet/Fields_127");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->ValueCount(), 9);
  EXPECT_EQ(last->FindValue("Sensivity")->Type(), ntInt16);
  EXPECT_EQ(last->FindValue("FieldType")->Type(), ntInt8);
  EXPECT_EQ(last->ReadInt16("Bottom"), written.VmdSet.Fields[127].Bottom);
  EXPECT_EQ(At("VmdSet/Fields_128"), nullptr);
  EXPECT_EQ(At("VmdSet")->SubNodeCount(), 129);
  TPlxRegNode* additional = At("AdditionalInfo");
  ASSERT_NE(additional, nullptr);
  int32_t centre_y[kVMDFieldCount];
  EXPECT_EQ(additional->ReadBytes("CentreY", centre_y, sizeof centre_y), 512u);
  EXPECT_EQ(std::memcmp(centre_y, written.AdditionalInfo.CentreY, sizeof centre_y), 0);
}

TEST_F(SetupVmdTemplateTest, ShortArrayFillsItsStartAndZeroesTheRest) {
  WriteVMDParams(*Template(), Patterned(9));
  uint8_t stored[256];
  for (int i = 0; i < 256; ++i) stored[i] = static_cast<uint8_t>(i + 1);
  At("AdditionalInfo")->WriteBytes("CentreX", stored, sizeof stored);

  TVMDParams read = Filled<TVMDParams>(0xEE);
  EXPECT_FALSE(ReadVMDParams(*Template(), read));
  EXPECT_EQ(std::memcmp(read.AdditionalInfo.CentreX, stored, 256), 0);
  for (int i = 64; i < kVMDFieldCount; ++i) EXPECT_EQ(read.AdditionalInfo.CentreX[i], 0) << i;
  // The other values are still taken.
  EXPECT_EQ(std::memcmp(read.AdditionalInfo.CentreY, Patterned(9).AdditionalInfo.CentreY, 512), 0);
}

TEST_F(SetupVmdTemplateTest, MistypedOrMissingValuesKeepTheCallersFields) {
  const TVMDParams written = Patterned(5);
  struct Case {
    const char* label;
    void (*spoil)(SetupVmdTemplateTest& test);
    // The caller's byte range that must stay.
    size_t offset;
    size_t size;
  };
  const Case cases[] = {
      {"VMDFlags as int64",
       [](SetupVmdTemplateTest& t) { t.At("VmdSet/VMDSettings")->WriteInt64("VMDFlags", 1); },
       offsetof(TVMDParams, VmdSet.VMDSettings.VMDFlags), 4},
      {"Left as int32", [](SetupVmdTemplateTest& t) { t.At("VmdSet/Fields_3")->WriteInt32("Left", 1); },
       offsetof(TVMDParams, VmdSet.Fields) + 3 * sizeof(TVMDField), 2},
      {"empty FieldNo",
       [](SetupVmdTemplateTest& t) { t.At("AdditionalInfo")->WriteBytes("FieldNo", nullptr, 0); },
       offsetof(TVMDParams, AdditionalInfo.FieldNo), 128},
      {"IsAnchor as text", [](SetupVmdTemplateTest& t) { t.At("AdditionalInfo")->WriteString("IsAnchor", "x"); },
       offsetof(TVMDParams, AdditionalInfo.IsAnchor), 128},
      {"no Fields_127",
       [](SetupVmdTemplateTest& t) { EXPECT_TRUE(t.At("VmdSet")->DeleteSubNode("Fields_127")); },
       offsetof(TVMDParams, VmdSet.Fields) + 127 * sizeof(TVMDField), 16},
      {"no VmdSet", [](SetupVmdTemplateTest& t) { EXPECT_TRUE(t.At("")->DeleteSubNode("VmdSet")); },
       offsetof(TVMDParams, VmdSet), sizeof(TSET_VMD_Params)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    setup = ReferencePointer<CPlxSetupBase>(new CPlxSetupBase());
    WriteVMDParams(*Template(), written);
    c.spoil(*this);
    TVMDParams read = Filled<TVMDParams>(0x5C);
    EXPECT_FALSE(ReadVMDParams(*Template(), read));
    const auto* bytes = reinterpret_cast<const uint8_t*>(&read);
    const auto* source = reinterpret_cast<const uint8_t*>(&written);
    for (size_t i = 0; i < sizeof read; ++i) {
      // The padding bytes are never stored and keep the caller's 0x5C.
      const bool padding = i >= offsetof(TVMDParams, VmdSet.Fields) &&
                           i < offsetof(TVMDParams, VmdSet.Fields) + sizeof(TVMDParams::VmdSet.Fields) &&
                           (i - offsetof(TVMDParams, VmdSet.Fields)) % sizeof(TVMDField) == 11;
      const bool kept = padding || (i >= c.offset && i < c.offset + c.size);
      ASSERT_EQ(bytes[i], kept ? 0x5C : source[i]) << "byte " << i;
    }
  }
}

TEST_F(SetupVmdTemplateTest, SecondWriteOfTheSameRecordMarksNothing) {
  const TVMDParams params = Patterned(1);
  WriteVMDParams(*Template(), params);
  setup->Root()->ClearModified();
  WriteVMDParams(*Template(), params);
  EXPECT_FALSE(setup->Root()->Modified());
  EXPECT_FALSE(setup->Root()->SubNodeModified());

  TVMDParams changed = params;
  changed.VmdSet.Fields[127].Sensivity ^= 1;
  WriteVMDParams(*Template(), changed);
  EXPECT_TRUE(At("VmdSet/Fields_127")->Modified());
  EXPECT_FALSE(At("VmdSet/Fields_126")->Modified());
  EXPECT_FALSE(At("VmdSet/VMDSettings")->Modified());
}

TEST_F(SetupVmdTemplateTest, NameClashesRaiseWithTheEarlierValuesKept) {
  TPlxRegNode* node = Template();
  node->GetSubNode("Params", true)->WriteInt32("VmdSet", 1);
  ExpectRegistryError([&] { WriteVMDParams(*node, Patterned(2)); }, 4,
                      "Invalid node name. Value of same name exists.");

  setup = ReferencePointer<CPlxSetupBase>(new CPlxSetupBase());
  node = Template();
  node->GetSubNode("Params", true)->GetSubNode("VmdSet", true)->GetSubNode("VMDSettings", true)->GetSubNode(
      "AlarmDuration", true);
  ExpectRegistryError([&] { WriteVMDParams(*node, Patterned(2)); }, 4,
                      "Invalid value name. Node of same name exists.");
  // The values before it in table order are written.
  EXPECT_EQ(At("VmdSet/VMDSettings")->ReadInt32("Supression"), Patterned(2).VmdSet.VMDSettings.Supression);
  EXPECT_EQ(At("VmdSet/VMDSettings")->FindValue("MeasureCycles"), nullptr);
}

}  // namespace
}  // namespace Zantor
