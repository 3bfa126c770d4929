#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/message.h"
#include "platform/actions/model/parameter_map.h"

// An action: a name bound to its catalogue entry (or none) and its parameters.

namespace PlxPLC {

class TPlxMatchAction;

class TPlxAction : public TPlxMessage {
 public:
  // Message class 3; the entry of the name, or none. The parameters start
  // empty, whatever the entry lists.
  TPlxAction(std::u16string_view name, bool add_reference);
  // The class, name and parameters of `other`, one reference; the free numbers start at 0.
  TPlxAction(const TPlxAction& other);
  ~TPlxAction() override;

  HRESULT QueryInterface(const IID& riid, void** ppv) override;

  int32_t GetActionClass() override;
  const char16_t* GetActionClassName() override;
  int32_t GetActionCode() override;
  const char16_t* GetActionName() override;
  const char16_t* GetActionPlainName() override;
  const char16_t* GetActionDescription() override;
  int32_t GetActionPriority() override;
  int32_t GetActionFlags() override;
  // Reference count 0.
  IPlavikMatchAction* CreateMatchAction() override;
  int32_t GetNumberOfParameters() override;
  void EnumerateParameters(IPlxParameterCallback* callback) override;
  bool HasParameter(const char16_t* name) override;
  void RemoveParameter(const char16_t* name) override;
  int32_t GetParameterType(const char16_t* name) override;
  int32_t GetParameterEnumType(const char16_t* name) override;
  bool GetBoolParameter(const char16_t* name, bool* value) override;
  bool GetInt32Parameter(const char16_t* name, int32_t* value) override;
  bool GetInt64Parameter(const char16_t* name, int64_t* value) override;
  bool GetDoubleParameter(const char16_t* name, double* value) override;
  bool GetStringParameter(const char16_t* name, BSTR* value) override;
  bool GetDateTimeParameter(const char16_t* name, TPlxDateTime* value) override;
  bool GetGuidParameter(const char16_t* name, TPlxGuid* value) override;
  bool GetEventTypeParameter(const char16_t* name, TEventTypeID* value) override;
  bool GetMediaChannelParameter(const char16_t* name, TMediaChannelID* value) override;
  bool GetResourceParameter(const char16_t* name, TResourceID* value) override;
  bool GetRectParameter(const char16_t* name, TPlcRect* value) override;
  bool GetDataSetParameter(const char16_t* name, const TPlcDataSetRecord** records, int32_t* count) override;
  void SetBoolParameter(const char16_t* name, bool value) override;
  void SetInt32Parameter(const char16_t* name, int32_t value) override;
  void SetInt64Parameter(const char16_t* name, const int64_t* value) override;
  void SetDoubleParameter(const char16_t* name, const double* value) override;
  void SetStringParameter(const char16_t* name, const char16_t* value) override;
  void SetDateTimeParameter(const char16_t* name, const TPlxDateTime* value) override;
  void SetGuidParameter(const char16_t* name, const TPlxGuid* value) override;
  void SetEventTypeParameter(const char16_t* name, const TEventTypeID* value) override;
  void SetMediaChannelParameter(const char16_t* name, const TMediaChannelID* value) override;
  void SetResourceParameter(const char16_t* name, const TResourceID* value) override;
  void SetRectParameter(const char16_t* name, const TPlcRect* value) override;
  void SetDataSetParameter(const char16_t* name, const TPlcDataSetRecord* records, int32_t count) override;
  void SetEnumParameter(const char16_t* name, int32_t value, int32_t enum_type) override;
  // Fills the TPlxEventData it is given (see event_data.h); always false.
  bool GetEventData(void* event_data) override;

  TPlxAction* Clone() override;
  int32_t GetInternalIndex() override;
  void StoreToDisplayText(TPlxDisplayWriter& writer) override;
  void StoreToText(TPlxTextWriter& writer) override;
  void StoreToBinary(TPlxBinaryWriter& writer) override;

  // A template of this name with these parameters, one reference.
  TPlxMatchAction* CreateMatchTemplate();
  // The entry's ANSI name, or the own name.
  const char* GetActionNameA();
  // The entry's display name by NativeTranslation; empty without entry.
  const char* GetActionPlainNameA();
  // Actions (classes 1 and 3) by key and parameters, templates (2 and 4) as templates.
  bool Equal(TPlxMessage* other);

  // MediaChannel parameters by the domain of the entry's parameters: video
  // input (VideoInput, PTZHead, AudioInput), video output, input contact,
  // output contact. A setter stores under the first such parameter's name and
  // fails without one; a getter reads the first such parameter that is set
  // into the object's scratch, valid until the next getter call, or gives null.
  bool SetVideoInput(const TMediaChannelID& channel);
  bool SetVideoOutput(const TMediaChannelID& channel);
  bool SetInputContact(const TMediaChannelID& channel);
  bool SetOutputContact(const TMediaChannelID& channel);
  const TMediaChannelID* GetVideoInput();
  const TMediaChannelID* GetVideoOutput();
  const TMediaChannelID* GetInputContact();
  const TMediaChannelID* GetOutputContact();
  // The first set ForeignKey parameter read as int64 into the scratch, or null.
  const int64_t* GetForeignKey();
  // The first Int32 parameter of the entry read as int32; 0 when unset or none.
  int32_t GetGenericInt32Parameter();

  // The kinds of MediaChannel parameters, by the domains of the entry's parameters.
  enum class TResource { VideoInput, VideoOutput, InputContact, OutputContact };

  // A template's description record, or null for an action.
  const TPlxParameter* DescriptionRecord() const;

  // The entry, or null.
  const TPlxActionInternalInfo* Entry() const { return entry_.Get(); }
  // Binds an action that found no entry by its name to `entry` (the fallback
  // entry of an action restored from event data).
  void AttachEntry(const TPlxActionRef& entry) { entry_ = entry; }
  const TPlxParameterMap& Parameters() const { return parameters_; }
  TPlxParameterMap& Parameters() { return parameters_; }

 protected:
  // For templates: class 4.
  TPlxAction(int32_t message_class, std::u16string_view name, bool add_reference);

  bool SetChannel(TResource kind, const TMediaChannelID& channel);
  const TMediaChannelID* GetChannel(TResource kind);

 private:
  TPlxActionRef entry_;
  TPlxParameterMap parameters_;
  union {
    TMediaChannelID channel;
    int64_t key;
  } scratch_{};
};

}  // namespace PlxPLC
