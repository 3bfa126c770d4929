#include "platform/dbi/registry/setup/vmd_template.h"

#include <string>

#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/setup/typed_record.h"

using Zantor::ntInt16;
using Zantor::ntInt32;
using Zantor::ntInt8;

namespace {

constexpr TPlxRecordField kSettingsFields[] = {
    IntegerField("Supression", ntInt32, PLX_RECORD_MEMBER(TVMDSettings, Supression), 0),
    IntegerField("MotionThreshold", ntInt32, PLX_RECORD_MEMBER(TVMDSettings, MotionThreshold), 0),
    IntegerField("SignalThreshold", ntInt32, PLX_RECORD_MEMBER(TVMDSettings, SignalThreshold), 0),
    BytesField("PreAlarmDuration", PLX_RECORD_MEMBER(TVMDSettings, PreAlarmDuration)),
    BytesField("AlarmInhibitDuration", PLX_RECORD_MEMBER(TVMDSettings, AlarmInhibitDuration)),
    BytesField("NumPreAlarms", PLX_RECORD_MEMBER(TVMDSettings, NumPreAlarms)),
    IntegerField("AlarmDuration", ntInt32, PLX_RECORD_MEMBER(TVMDSettings, AlarmDuration), 0),
    IntegerField("MeasureCycles", ntInt32, PLX_RECORD_MEMBER(TVMDSettings, MeasureCycles), 0),
    IntegerField("VMDFlags", ntInt32, PLX_RECORD_MEMBER(TVMDSettings, VMDFlags), 0),
    IntegerField("AudioLevel", ntInt32, PLX_RECORD_MEMBER(TVMDSettings, AudioLevel), 0),
    IntegerField("MinTimeBetweenRetriggerAlarm", ntInt32,
                 PLX_RECORD_MEMBER(TVMDSettings, MinTimeBetweenRetriggerAlarm), 0),
};
constexpr TPlxRecordTable kSettings = RecordTable(kSettingsFields, sizeof(TVMDSettings));
static_assert(IsValidRecordTable(kSettings));

constexpr TPlxRecordField kFieldFields[] = {
    IntegerField("Left", ntInt16, PLX_RECORD_MEMBER(TVMDField, Left), 0),
    IntegerField("Top", ntInt16, PLX_RECORD_MEMBER(TVMDField, Top), 0),
    IntegerField("Width", ntInt16, PLX_RECORD_MEMBER(TVMDField, Width), 0),
    IntegerField("Height", ntInt16, PLX_RECORD_MEMBER(TVMDField, Height), 0),
    IntegerField("FieldType", ntInt8, PLX_RECORD_MEMBER(TVMDField, FieldType), 0),
    IntegerField("Group", ntInt8, PLX_RECORD_MEMBER(TVMDField, Group), 0),
    IntegerField("FieldNumber", ntInt8, PLX_RECORD_MEMBER(TVMDField, FieldNumber), 0),
    IntegerField("Sensivity", ntInt16, PLX_RECORD_MEMBER(TVMDField, Sensivity), 0),
    IntegerField("Bottom", ntInt16, PLX_RECORD_MEMBER(TVMDField, Bottom), 0),
};
constexpr TPlxRecordTable kField = RecordTable(kFieldFields, sizeof(TVMDField));
static_assert(IsValidRecordTable(kField));

constexpr TPlxRecordField kAdditionalFields[] = {
    BytesField("FieldNo", PLX_RECORD_MEMBER(TVMDAdditionalFieldInfo, FieldNo)),
    BytesField("IsAnchor", PLX_RECORD_MEMBER(TVMDAdditionalFieldInfo, IsAnchor)),
    BytesField("PreFieldIndex", PLX_RECORD_MEMBER(TVMDAdditionalFieldInfo, PreFieldIndex)),
    BytesField("NextFieldIndex", PLX_RECORD_MEMBER(TVMDAdditionalFieldInfo, NextFieldIndex)),
    BytesField("CentreX", PLX_RECORD_MEMBER(TVMDAdditionalFieldInfo, CentreX)),
    BytesField("CentreY", PLX_RECORD_MEMBER(TVMDAdditionalFieldInfo, CentreY)),
};
constexpr TPlxRecordTable kAdditional = RecordTable(kAdditionalFields, sizeof(TVMDAdditionalFieldInfo));
static_assert(IsValidRecordTable(kAdditional));

// "Fields_0" to "Fields_127".
std::string FieldNodeName(int index) { return "Fields_" + std::to_string(index); }

}  // namespace

bool ReadVMDParams(const Zantor::TPlxRegNode& template_node, TVMDParams& params) {
  TPlxRecordReader reader(&template_node, TPlxRecordReader::TMissing::kKeep);
  if (!reader.Enter("Params")) return false;
  bool complete = true;
  if (reader.Enter("VmdSet")) {
    complete = reader.ReadRecord("VMDSettings", kSettings, &params.VmdSet.VMDSettings) && complete;
    for (int i = 0; i < kVMDFieldCount; ++i) {
      complete = reader.ReadRecord(FieldNodeName(i).c_str(), kField, &params.VmdSet.Fields[i]) && complete;
    }
    reader.Leave();
  } else {
    complete = false;
  }
  complete = reader.ReadRecord("AdditionalInfo", kAdditional, &params.AdditionalInfo) && complete;
  return complete;
}

void WriteVMDParams(Zantor::TPlxRegNode& template_node, const TVMDParams& params) {
  TPlxRecordWriter writer(&template_node);
  writer.Enter("Params");
  writer.Enter("VmdSet");
  writer.WriteRecord("VMDSettings", kSettings, &params.VmdSet.VMDSettings);
  for (int i = 0; i < kVMDFieldCount; ++i) {
    writer.WriteRecord(FieldNodeName(i).c_str(), kField, &params.VmdSet.Fields[i]);
  }
  writer.Leave();
  writer.WriteRecord("AdditionalInfo", kAdditional, &params.AdditionalInfo);
  writer.Leave();
}
