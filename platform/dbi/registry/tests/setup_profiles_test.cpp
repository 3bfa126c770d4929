// Quality profiles: the general part with its order numbers and the seven
// encoder records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// One encoder record kind, its operations taking the record as bytes.
struct ProfileKind {
  const char* node;
  size_t size;
  TPlxSetupResult (*get)(CPlxCommonRegistry&, const Guid&, void*);
  TPlxSetupResult (*set)(CPlxCommonRegistry&, const Guid&, const void*);
  // Offsets of the bytes that no field covers.
  std::vector<size_t> reserved;
  int32_t fields;
};

template <typename Record, TPlxSetupResult (CPlxCommonRegistry::*Get)(const Guid&, Record&),
          TPlxSetupResult (CPlxCommonRegistry::*Set)(const Guid&, const Record&)>
ProfileKind Kind(const char* node, std::vector<size_t> reserved, int32_t fields) {
  return {
      node,
      sizeof(Record),
      [](CPlxCommonRegistry& s, const Guid& g, void* r) { return (s.*Get)(g, *static_cast<Record*>(r)); },
      [](CPlxCommonRegistry& s, const Guid& g, const void* r) { return (s.*Set)(g, *static_cast<const Record*>(r)); },
      std::move(reserved),
      fields};
}

std::vector<ProfileKind> Kinds() {
  using C = CPlxCommonRegistry;
  return {
      Kind<TProfileJpeg, &C::GetJpegQualityProfileSettings, &C::SetJpegQualityProfileSettings>("Jpeg", {3}, 5),
      Kind<TProfileIPCameraJpeg, &C::GetIPCameraJpegQualityProfileSettings, &C::SetIPCameraJpegQualityProfileSettings>(
          "IPCameraJpeg", {3}, 5),
      Kind<TProfilePlugin, &C::GetPluginQualityProfileSettings, &C::SetPluginQualityProfileSettings>("Plugin",
                                                                                                     {1, 2, 3}, 3),
      Kind<TProfileH264, &C::GetH264QualityProfileSettings, &C::SetH264QualityProfileSettings>("H264", {13, 14, 15}, 4),
      Kind<TProfileMrvMpeg, &C::GetMpegQualityProfileSettings, &C::SetMpegQualityProfileSettings>("Mpeg", {}, 8),
      Kind<TProfileMpeg4, &C::GetMpeg4QualityProfileSettings, &C::SetMpeg4QualityProfileSettings>(
          "Mpeg4", {29, 30, 31, 50, 51, 71}, 22),
      Kind<TProfileAudio, &C::GetAudioQualityProfileSettings, &C::SetAudioQualityProfileSettings>(
          "Params", {1, 2, 3, 8, 9, 10, 11}, 3),
  };
}

class SetupProfilesTest : public SetupTest {
 protected:
  Guid NewProfile(const Guid& marker, int32_t order, const char16_t* name = u"profile") {
    Guid profile = marker;
    EXPECT_EQ(setup->SetQualityProfileSettings(profile, order, name, u"description"), srOk);
    return profile;
  }
};

TEST_F(SetupProfilesTest, EveryRecordKind) {
  const Guid profile = NewProfile(NewVideoProfileGuid, 1);
  for (const ProfileKind& kind : Kinds()) {
    SCOPED_TRACE(kind.node);
    std::vector<uint8_t> record(kind.size, 0xAB);
    // Unknown profile, then a profile without the record's node.
    const int32_t nodes = setup->NodeIndex().Count();
    EXPECT_EQ(kind.get(*setup, TestGuid(7), record.data()), srProfileNotFound);
    EXPECT_EQ(kind.set(*setup, TestGuid(7), record.data()), srProfileNotFound);
    EXPECT_EQ(kind.get(*setup, profile, record.data()), srMissing);
    EXPECT_EQ(record, std::vector<uint8_t>(kind.size, 0xAB));
    EXPECT_EQ(setup->NodeIndex().Count(), nodes);

    // Written from a record of 0x11 bytes: one value per field.
    const std::vector<uint8_t> written(kind.size, 0x11);
    EXPECT_EQ(kind.set(*setup, profile, written.data()), srOk);
    const TPlxRegNode* node = Node(profile)->FindSubNode(kind.node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ValueCount(), kind.fields);
    EXPECT_EQ(node->SubNodeCount(), 0);
    // Read back into 0xCD bytes: the fields come back, the reserved bytes stay.
    std::vector<uint8_t> read(kind.size, 0xCD);
    EXPECT_EQ(kind.get(*setup, profile, read.data()), srOk);
    for (size_t i = 0; i < kind.size; ++i) {
      const bool reserved = std::find(kind.reserved.begin(), kind.reserved.end(), i) != kind.reserved.end();
      EXPECT_EQ(read[i], reserved ? 0xCD : 0x11) << "byte " << i;
    }
  }
}

TEST_F(SetupProfilesTest, Mpeg4OnAnEmptyNodeTakesEveryDefault) {
  const Guid profile = NewProfile(NewVideoProfileGuid, 1);
  Node(profile)->CreateSubNode("Mpeg4");
  TProfileMpeg4 r;
  std::memset(&r, 0x5A, sizeof r);
  ASSERT_EQ(setup->GetMpeg4QualityProfileSettings(profile, r), srOk);
  EXPECT_EQ(r.sequenceMode, 2);
  EXPECT_EQ(r.gopMode, 0);
  EXPECT_EQ(r.gopSize, 18);
  EXPECT_EQ(r.deinterlaceMode, 1);
  EXPECT_EQ(r.aspectRatio, 1);
  EXPECT_EQ(r.HSize, 720);
  EXPECT_EQ(r.VSize, 576);
  EXPECT_EQ(r.qualityLevel, 90);
  EXPECT_EQ(r.bitrateControl, 0);
  EXPECT_EQ(r.bitrate, 2194304);
  EXPECT_EQ(r.peakBitrate, 4194404);
  EXPECT_EQ(r.convergationSpeed, 70);
  EXPECT_EQ(r.motionSearchRange, 32);
  EXPECT_EQ(r.hSubWindowEnable, 0);
  EXPECT_EQ(r.vSubWindowEnable, 0);
  EXPECT_EQ(r.hSubPixelOffset, 0);
  EXPECT_EQ(r.vSubPixelOffset, 0);
  EXPECT_EQ(r.dropFrame, 0);
  EXPECT_EQ(r.signalType, 1);
  EXPECT_EQ(r.horizontalScaleEnable, 0);
  EXPECT_EQ(r.verticalScaleEnable, 0);
  EXPECT_EQ(r.subSamplingEnable, 0);
  EXPECT_EQ(r.Reserved0[0], 0x5A);
  EXPECT_EQ(r.Reserved2, 0x5A);
}

TEST_F(SetupProfilesTest, OtherRecordsOnAnEmptyNodeTakeTheirDefaults) {
  const Guid profile = NewProfile(NewVideoProfileGuid, 1);
  for (const char* name : {"Jpeg", "IPCameraJpeg", "Plugin", "H264", "Mpeg", "Params"}) {
    Node(profile)->CreateSubNode(name);
  }
  TProfileMrvMpeg mpeg{};
  ASSERT_EQ(setup->GetMpegQualityProfileSettings(profile, mpeg), srOk);
  EXPECT_EQ(mpeg.VideoSubClass, 4);
  EXPECT_EQ(mpeg.colorCoding, 2);
  EXPECT_EQ(mpeg.QualityLevel, 90);
  EXPECT_EQ(mpeg.QualityLevelBFrames, 181);
  EXPECT_EQ(mpeg.HSize, 704);
  EXPECT_EQ(mpeg.VSize, 288);
  EXPECT_EQ(mpeg.gopSize, -15);
  EXPECT_EQ(mpeg.peakBitrate, 9437184);

  TProfileJpeg jpeg{};
  TProfileIPCameraJpeg camera{};
  ASSERT_EQ(setup->GetJpegQualityProfileSettings(profile, jpeg), srOk);
  ASSERT_EQ(setup->GetIPCameraJpegQualityProfileSettings(profile, camera), srOk);
  for (const TProfileJpeg& r : {jpeg, camera}) {
    EXPECT_EQ(r.VideoSubClass, 3);
    EXPECT_EQ(r.colorCoding, 1);
    EXPECT_EQ(r.QualityLevel, 90);
    EXPECT_EQ(r.HSize, 704);
    EXPECT_EQ(r.VSize, 288);
  }
  TProfilePlugin plugin{};
  ASSERT_EQ(setup->GetPluginQualityProfileSettings(profile, plugin), srOk);
  EXPECT_EQ(plugin.QualityLevel, 90);
  EXPECT_EQ(plugin.HSize, 704);
  EXPECT_EQ(plugin.VSize, 288);
  TProfileH264 h264{};
  ASSERT_EQ(setup->GetH264QualityProfileSettings(profile, h264), srOk);
  EXPECT_EQ(h264.reserved0, 15);
  EXPECT_EQ(h264.hSize, 720);
  EXPECT_EQ(h264.vSize, 576);
  EXPECT_EQ(h264.qualityLevel, 90);
  TProfileAudio audio{};
  audio.Reserved1 = 77;
  ASSERT_EQ(setup->GetAudioQualityProfileSettings(profile, audio), srOk);
  EXPECT_EQ(audio.AudioFormat, 0);
  EXPECT_EQ(audio.NumberOfChannels, 2);
  EXPECT_EQ(audio.Reserved1, 77);
  EXPECT_EQ(audio.SampleRate, 48000);
}

TEST_F(SetupProfilesTest, StoredForm) {
  const Guid profile = NewProfile(NewVideoProfileGuid, 1);
  TProfileMrvMpeg mpeg{1, 2, 3, 181, 640, 480, -15, 123456};
  ASSERT_EQ(setup->SetMpegQualityProfileSettings(profile, mpeg), srOk);
  const TPlxRegNode* node = Node(profile)->FindSubNode("Mpeg");
  EXPECT_EQ(node->FindValue("QualityLevelBFrames")->Type(), ntInt8);
  EXPECT_EQ(node->ReadInt8("QualityLevelBFrames"), -75);
  EXPECT_EQ(node->FindValue("gopSize")->Type(), ntInt32);
  EXPECT_EQ(node->ReadInt32("gopSize"), -15);
  TProfileMrvMpeg back{};
  ASSERT_EQ(setup->GetMpegQualityProfileSettings(profile, back), srOk);
  EXPECT_EQ(back.QualityLevelBFrames, 181);
  EXPECT_EQ(std::memcmp(&back, &mpeg, sizeof mpeg), 0);

  TProfileMpeg4 mpeg4;
  std::memset(&mpeg4, 0, sizeof mpeg4);
  mpeg4.qualityLevel = 200;
  mpeg4.convergationSpeed = -300;
  mpeg4.motionSearchRange = 0x7FFF;
  mpeg4.subSamplingEnable = 1;
  mpeg4.signalType = -7;
  ASSERT_EQ(setup->SetMpeg4QualityProfileSettings(profile, mpeg4), srOk);
  const struct {
    const char* name;
    TPlxRegNodeType type;
    int64_t stored;
  } values[] = {
      {"sequenceMode", ntInt32, 0},
      {"gopMode", ntInt32, 0},
      {"gopSize", ntInt32, 0},
      {"deinterlaceMode", ntInt32, 0},
      {"aspectRatio", ntInt32, 0},
      {"HSize", ntInt32, 0},
      {"VSize", ntInt32, 0},
      {"qualityLevel", ntInt8, -56},
      {"bitrateControl", ntInt32, 0},
      {"bitrate", ntInt32, 0},
      {"peakBitrate", ntInt32, 0},
      {"convergationSpeed", ntInt16, -300},
      {"motionSearchRange", ntInt16, 0x7FFF},
      {"hSubWindowEnable", ntInt8, 0},
      {"vSubWindowEnable", ntInt8, 0},
      {"hSubPixelOffset", ntInt32, 0},
      {"vSubPixelOffset", ntInt32, 0},
      {"dropFrame", ntInt32, 0},
      {"signalType", ntInt32, -7},
      {"horizontalScaleEnable", ntInt8, 0},
      {"verticalScaleEnable", ntInt8, 0},
      {"subSamplingEnable", ntInt8, 1},
  };
  node = Node(profile)->FindSubNode("Mpeg4");
  EXPECT_EQ(node->ValueCount(), static_cast<int32_t>(std::size(values)));
  for (const auto& v : values) {
    ASSERT_NE(node->FindValue(v.name), nullptr) << v.name;
    EXPECT_EQ(node->FindValue(v.name)->Type(), v.type) << v.name;
    EXPECT_EQ(node->ReadInt64(v.name), v.stored) << v.name;
  }

  TProfileAudio audio{1, {9, 9, 9}, 6, 1234, 44100};
  ASSERT_EQ(setup->SetAudioQualityProfileSettings(profile, audio), srOk);
  node = Node(profile)->FindSubNode("Params");
  EXPECT_EQ(node->ValueCount(), 3);
  EXPECT_EQ(node->FindValue("AudioFormat")->Type(), ntInt8);
  EXPECT_EQ(node->ReadInt32("NumberOfChannels"), 6);
  EXPECT_EQ(node->ReadInt32("SampleRate"), 44100);
}

TEST_F(SetupProfilesTest, FieldsOfAnotherTypeTakeTheirDefault) {
  const Guid profile = NewProfile(NewVideoProfileGuid, 1);
  TPlxRegNode* jpeg = Node(profile)->CreateSubNode("Jpeg");
  jpeg->WriteInt16("HSize", 320);
  jpeg->WriteInt32("VSize", 240);
  jpeg->WriteInt32("colorCoding", 5);
  jpeg->WriteString("QualityLevel", "50");
  jpeg->WriteInt8("VideoSubClass", 7);
  TProfileJpeg r{};
  ASSERT_EQ(setup->GetJpegQualityProfileSettings(profile, r), srOk);
  EXPECT_EQ(r.HSize, 704);
  EXPECT_EQ(r.VSize, 240);
  EXPECT_EQ(r.colorCoding, 1);
  EXPECT_EQ(r.QualityLevel, 90);
  EXPECT_EQ(r.VideoSubClass, 7);
  // A setter puts each field back in its own type.
  ASSERT_EQ(setup->SetJpegQualityProfileSettings(profile, r), srOk);
  EXPECT_EQ(jpeg->FindValue("HSize")->Type(), ntInt32);
  EXPECT_EQ(jpeg->FindValue("QualityLevel")->Type(), ntInt8);
}

TEST_F(SetupProfilesTest, RecordsAreWrittenIntoAProfileOfEitherList) {
  const Guid audio = NewProfile(NewAudioProfileGuid, 1);
  EXPECT_EQ(Node(audio)->PathName(), "/System/QualityProfiles/Audio/0000");
  const TProfileH264 h264{1, 2, 3, 4, {0, 0, 0}};
  EXPECT_EQ(setup->SetH264QualityProfileSettings(audio, h264), srOk);
  TProfileH264 back{};
  EXPECT_EQ(setup->GetH264QualityProfileSettings(audio, back), srOk);
  EXPECT_EQ(back.vSize, 3);
  const Guid video = NewProfile(NewVideoProfileGuid, 1);
  const TProfileAudio sound{2, {0, 0, 0}, 1, 0, 8000};
  EXPECT_EQ(setup->SetAudioQualityProfileSettings(video, sound), srOk);
  EXPECT_EQ(Node(video)->FindSubNode("Params")->ReadInt32("SampleRate"), 8000);
}

TEST_F(SetupProfilesTest, GeneralSettings) {
  const Guid profile = NewProfile(NewVideoProfileGuid, 7, u"Hoch \u00e4");
  const TPlxRegNode* record = Node(profile);
  EXPECT_EQ(record->PathName(), "/System/QualityProfiles/Video/0000");
  EXPECT_EQ(record->FindValue("Name")->Type(), ntWideString);
  EXPECT_EQ(record->ReadWideStringValue("Name"), u"Hoch \u00e4");
  EXPECT_EQ(record->FindValue("Description")->Type(), ntWideString);
  EXPECT_EQ(record->FindValue("Order")->Type(), ntInt32);
  EXPECT_EQ(record->ReadInt32("Order"), 7);

  Guid unknown = TestGuid(7);
  int32_t order = 200;
  const int32_t nodes = setup->NodeIndex().Count();
  EXPECT_EQ(setup->SetQualityProfileSettings(unknown, order, u"x", u"y"), srProfileNotFound);
  EXPECT_EQ(order, 200);
  Guid fresh = NewAudioProfileGuid;
  EXPECT_THROW(setup->SetQualityProfileSettings(fresh, order, u"x", nullptr), ZantorException);
  EXPECT_THROW(setup->SetQualityProfileSettings(fresh, order, nullptr, u"y"), ZantorException);
  EXPECT_EQ(fresh, NewAudioProfileGuid);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
}

TEST_F(SetupProfilesTest, OrderTwoHundredTakesTheFirstFreeNumber) {
  int32_t order = 200;
  Guid first = NewVideoProfileGuid;
  EXPECT_EQ(setup->SetQualityProfileSettings(first, order, u"a", u""), srOk);
  EXPECT_EQ(order, 200);
  NewProfile(NewVideoProfileGuid, 201);
  NewProfile(NewVideoProfileGuid, 5);
  order = 200;
  Guid third = NewVideoProfileGuid;
  EXPECT_EQ(setup->SetQualityProfileSettings(third, order, u"c", u""), srOk);
  EXPECT_EQ(order, 202);
  EXPECT_EQ(Node(third)->ReadInt32("Order"), 202);
  // The other list is counted on its own.
  order = 200;
  Guid audio = NewAudioProfileGuid;
  EXPECT_EQ(setup->SetQualityProfileSettings(audio, order, u"a", u""), srOk);
  EXPECT_EQ(order, 200);

  // An existing profile keeps its own number free for itself.
  order = 200;
  EXPECT_EQ(setup->SetQualityProfileSettings(first, order, u"a", u""), srOk);
  EXPECT_EQ(order, 200);
  order = 200;
  EXPECT_EQ(setup->SetQualityProfileSettings(third, order, u"c", u""), srOk);
  EXPECT_EQ(order, 202);

  // Any other order is stored without a look at the siblings, even when one
  // holds an "Order" that cannot be read as a number.
  setup->GetNode("/System/QualityProfiles/Video", true)->CreateSubNodeAutoName()->WriteString("Order", "x");
  order = 5;
  EXPECT_EQ(setup->SetQualityProfileSettings(third, order, u"c", u""), srOk);
  EXPECT_EQ(order, 5);
  EXPECT_EQ(Node(third)->ReadInt32("Order"), 5);
  order = 200;
  ExpectRegistryError([&] { setup->SetQualityProfileSettings(third, order, u"c", u""); }, 5,
                      "Cannot cast a value of ntString to ntInt32 during read.");
}

}  // namespace
}  // namespace Zantor
