// Quality profiles: the general part of a video or audio profile and its
// encoder records, each a typed record in a sub-node of the profile.
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/setup/typed_record.h"

using Zantor::Guid;
using Zantor::ntInt16;
using Zantor::ntInt32;
using Zantor::ntInt8;
using Zantor::TPlxRegNode;

namespace {

// The encoder records, field by field in the order they are written.

constexpr TPlxRecordField kJpegFields[] = {
    IntegerField("VideoSubClass", ntInt8, PLX_RECORD_MEMBER(TProfileJpeg, VideoSubClass), 3),
    IntegerField("colorCoding", ntInt8, PLX_RECORD_MEMBER(TProfileJpeg, colorCoding), 1),
    IntegerField("QualityLevel", ntInt8, PLX_RECORD_MEMBER(TProfileJpeg, QualityLevel), 90),
    IntegerField("HSize", ntInt32, PLX_RECORD_MEMBER(TProfileJpeg, HSize), 704),
    IntegerField("VSize", ntInt32, PLX_RECORD_MEMBER(TProfileJpeg, VSize), 288),
};
constexpr TPlxRecordTable kJpeg = RecordTable(kJpegFields, sizeof(TProfileJpeg));
static_assert(IsValidRecordTable(kJpeg));

constexpr TPlxRecordField kPluginFields[] = {
    IntegerField("QualityLevel", ntInt8, PLX_RECORD_MEMBER(TProfilePlugin, QualityLevel), 90),
    IntegerField("HSize", ntInt32, PLX_RECORD_MEMBER(TProfilePlugin, HSize), 704),
    IntegerField("VSize", ntInt32, PLX_RECORD_MEMBER(TProfilePlugin, VSize), 288),
};
constexpr TPlxRecordTable kPlugin = RecordTable(kPluginFields, sizeof(TProfilePlugin));
static_assert(IsValidRecordTable(kPlugin));

constexpr TPlxRecordField kH264Fields[] = {
    IntegerField("reserved0", ntInt32, PLX_RECORD_MEMBER(TProfileH264, reserved0), 15),
    IntegerField("hSize", ntInt32, PLX_RECORD_MEMBER(TProfileH264, hSize), 720),
    IntegerField("vSize", ntInt32, PLX_RECORD_MEMBER(TProfileH264, vSize), 576),
    IntegerField("qualityLevel", ntInt8, PLX_RECORD_MEMBER(TProfileH264, qualityLevel), 90),
};
constexpr TPlxRecordTable kH264 = RecordTable(kH264Fields, sizeof(TProfileH264));
static_assert(IsValidRecordTable(kH264));

constexpr TPlxRecordField kMpegFields[] = {
    IntegerField("VideoSubClass", ntInt8, PLX_RECORD_MEMBER(TProfileMrvMpeg, VideoSubClass), 4),
    IntegerField("colorCoding", ntInt8, PLX_RECORD_MEMBER(TProfileMrvMpeg, colorCoding), 2),
    IntegerField("QualityLevel", ntInt8, PLX_RECORD_MEMBER(TProfileMrvMpeg, QualityLevel), 90),
    // Stored as the signed byte -75.
    IntegerField("QualityLevelBFrames", ntInt8, PLX_RECORD_MEMBER(TProfileMrvMpeg, QualityLevelBFrames), 181),
    IntegerField("HSize", ntInt32, PLX_RECORD_MEMBER(TProfileMrvMpeg, HSize), 704),
    IntegerField("VSize", ntInt32, PLX_RECORD_MEMBER(TProfileMrvMpeg, VSize), 288),
    IntegerField("gopSize", ntInt32, PLX_RECORD_MEMBER(TProfileMrvMpeg, gopSize), -15),
    IntegerField("peakBitrate", ntInt32, PLX_RECORD_MEMBER(TProfileMrvMpeg, peakBitrate), 9437184),
};
constexpr TPlxRecordTable kMpeg = RecordTable(kMpegFields, sizeof(TProfileMrvMpeg));
static_assert(IsValidRecordTable(kMpeg));

constexpr TPlxRecordField kMpeg4Fields[] = {
    IntegerField("sequenceMode", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, sequenceMode), 2),
    IntegerField("gopMode", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, gopMode), 0),
    IntegerField("gopSize", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, gopSize), 18),
    IntegerField("deinterlaceMode", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, deinterlaceMode), 1),
    IntegerField("aspectRatio", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, aspectRatio), 1),
    IntegerField("HSize", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, HSize), 720),
    IntegerField("VSize", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, VSize), 576),
    IntegerField("qualityLevel", ntInt8, PLX_RECORD_MEMBER(TProfileMpeg4, qualityLevel), 90),
    IntegerField("bitrateControl", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, bitrateControl), 0),
    IntegerField("bitrate", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, bitrate), 2194304),
    IntegerField("peakBitrate", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, peakBitrate), 4194404),
    IntegerField("convergationSpeed", ntInt16, PLX_RECORD_MEMBER(TProfileMpeg4, convergationSpeed), 70),
    IntegerField("motionSearchRange", ntInt16, PLX_RECORD_MEMBER(TProfileMpeg4, motionSearchRange), 32),
    IntegerField("hSubWindowEnable", ntInt8, PLX_RECORD_MEMBER(TProfileMpeg4, hSubWindowEnable), 0),
    IntegerField("vSubWindowEnable", ntInt8, PLX_RECORD_MEMBER(TProfileMpeg4, vSubWindowEnable), 0),
    IntegerField("hSubPixelOffset", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, hSubPixelOffset), 0),
    IntegerField("vSubPixelOffset", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, vSubPixelOffset), 0),
    IntegerField("dropFrame", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, dropFrame), 0),
    IntegerField("signalType", ntInt32, PLX_RECORD_MEMBER(TProfileMpeg4, signalType), 1),
    IntegerField("horizontalScaleEnable", ntInt8, PLX_RECORD_MEMBER(TProfileMpeg4, horizontalScaleEnable), 0),
    IntegerField("verticalScaleEnable", ntInt8, PLX_RECORD_MEMBER(TProfileMpeg4, verticalScaleEnable), 0),
    IntegerField("subSamplingEnable", ntInt8, PLX_RECORD_MEMBER(TProfileMpeg4, subSamplingEnable), 0),
};
constexpr TPlxRecordTable kMpeg4 = RecordTable(kMpeg4Fields, sizeof(TProfileMpeg4));
static_assert(IsValidRecordTable(kMpeg4));

// Reserved1 is neither read nor written.
constexpr TPlxRecordField kAudioFields[] = {
    IntegerField("AudioFormat", ntInt8, PLX_RECORD_MEMBER(TProfileAudio, AudioFormat), 0),
    IntegerField("NumberOfChannels", ntInt32, PLX_RECORD_MEMBER(TProfileAudio, NumberOfChannels), 2),
    IntegerField("SampleRate", ntInt32, PLX_RECORD_MEMBER(TProfileAudio, SampleRate), 48000),
};
constexpr TPlxRecordTable kAudio = RecordTable(kAudioFields, sizeof(TProfileAudio));
static_assert(IsValidRecordTable(kAudio));

// The lists new profiles go into, by the marker that asks for one.
struct TPlxProfileList {
  const Guid* marker;
  const char* path;
};

constexpr TPlxProfileList kProfileLists[] = {
    {&NewVideoProfileGuid, "/System/QualityProfiles/Video"},
    {&NewAudioProfileGuid, "/System/QualityProfiles/Audio"},
};

// An order that asks for the first free number from itself on.
constexpr int32_t kFirstFreeOrder = 200;

TPlxSetupResult ReadProfileRecord(CPlxCommonRegistry& setup, const Guid& profile, const char* name,
                                  const TPlxRecordTable& table, void* record) {
  const auto guard = setup.LockSetup();
  TPlxRecordReader reader(setup.FindNode(profile));
  if (reader.Node() == nullptr) return srProfileNotFound;
  if (!reader.Enter(name)) return srMissing;
  reader.ReadFields(table, record);
  return srOk;
}

TPlxSetupResult WriteProfileRecord(CPlxCommonRegistry& setup, const Guid& profile, const char* name,
                                   const TPlxRecordTable& table, const void* record) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* node = setup.FindNode(profile);
  if (node == nullptr) return srProfileNotFound;
  TPlxRecordWriter(node).WriteRecord(name, table, record);
  return srOk;
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::SetQualityProfileSettings(Guid& profile, int32_t& order, const char16_t* name,
                                                              const char16_t* description) {
  constexpr const char* kFunction = "CPlxCommonRegistry::SetQualityProfileSettings";
  if (name == nullptr) Zantor::ThrowInvalidParameter("name", kFunction);
  if (description == nullptr) Zantor::ThrowInvalidParameter("description", kFunction);
  const auto guard = LockSetup();
  TPlxRegNode* record = nullptr;
  for (const TPlxProfileList& list : kProfileLists) {
    if (*list.marker == profile) record = GetNode(list.path, true)->CreateSubNodeAutoName();
  }
  if (record != nullptr) {
    profile = record->NodeGuid();
  } else {
    record = FindNode(profile);
    if (record == nullptr) return srProfileNotFound;
  }
  if (order == kFirstFreeOrder) {
    // The record's own number counts as free for it.
    std::vector<Guid> siblings;
    if (record->Parent() != nullptr) EnumChildrenByOrder(siblings, record->Parent()->PathName().c_str());
    std::erase(siblings, record->NodeGuid());
    order = FirstFreeOrder(siblings, "Order", kFirstFreeOrder);
  }
  record->WriteWideString("Name", name);
  record->WriteWideString("Description", description);
  record->WriteInt32("Order", order);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetJpegQualityProfileSettings(const Guid& profile, TProfileJpeg& record) {
  return ReadProfileRecord(*this, profile, "Jpeg", kJpeg, &record);
}

TPlxSetupResult CPlxCommonRegistry::SetJpegQualityProfileSettings(const Guid& profile, const TProfileJpeg& record) {
  return WriteProfileRecord(*this, profile, "Jpeg", kJpeg, &record);
}

TPlxSetupResult CPlxCommonRegistry::GetIPCameraJpegQualityProfileSettings(const Guid& profile,
                                                                          TProfileIPCameraJpeg& record) {
  return ReadProfileRecord(*this, profile, "IPCameraJpeg", kJpeg, &record);
}

TPlxSetupResult CPlxCommonRegistry::SetIPCameraJpegQualityProfileSettings(const Guid& profile,
                                                                          const TProfileIPCameraJpeg& record) {
  return WriteProfileRecord(*this, profile, "IPCameraJpeg", kJpeg, &record);
}

TPlxSetupResult CPlxCommonRegistry::GetPluginQualityProfileSettings(const Guid& profile, TProfilePlugin& record) {
  return ReadProfileRecord(*this, profile, "Plugin", kPlugin, &record);
}

TPlxSetupResult CPlxCommonRegistry::SetPluginQualityProfileSettings(const Guid& profile, const TProfilePlugin& record) {
  return WriteProfileRecord(*this, profile, "Plugin", kPlugin, &record);
}

TPlxSetupResult CPlxCommonRegistry::GetH264QualityProfileSettings(const Guid& profile, TProfileH264& record) {
  return ReadProfileRecord(*this, profile, "H264", kH264, &record);
}

TPlxSetupResult CPlxCommonRegistry::SetH264QualityProfileSettings(const Guid& profile, const TProfileH264& record) {
  return WriteProfileRecord(*this, profile, "H264", kH264, &record);
}

TPlxSetupResult CPlxCommonRegistry::GetMpegQualityProfileSettings(const Guid& profile, TProfileMrvMpeg& record) {
  return ReadProfileRecord(*this, profile, "Mpeg", kMpeg, &record);
}

TPlxSetupResult CPlxCommonRegistry::SetMpegQualityProfileSettings(const Guid& profile, const TProfileMrvMpeg& record) {
  return WriteProfileRecord(*this, profile, "Mpeg", kMpeg, &record);
}

TPlxSetupResult CPlxCommonRegistry::GetMpeg4QualityProfileSettings(const Guid& profile, TProfileMpeg4& record) {
  return ReadProfileRecord(*this, profile, "Mpeg4", kMpeg4, &record);
}

TPlxSetupResult CPlxCommonRegistry::SetMpeg4QualityProfileSettings(const Guid& profile, const TProfileMpeg4& record) {
  return WriteProfileRecord(*this, profile, "Mpeg4", kMpeg4, &record);
}

TPlxSetupResult CPlxCommonRegistry::GetAudioQualityProfileSettings(const Guid& profile, TProfileAudio& record) {
  return ReadProfileRecord(*this, profile, "Params", kAudio, &record);
}

TPlxSetupResult CPlxCommonRegistry::SetAudioQualityProfileSettings(const Guid& profile, const TProfileAudio& record) {
  return WriteProfileRecord(*this, profile, "Params", kAudio, &record);
}
