#pragma once

#include <cstdint>

#include "compat/com/com.h"
#include "platform/actions/include/plx_actions.h"

// The published interfaces of action objects. Their slots are the contract
// (PlxActionVtbl in plx_actions.h lists the same 53): no virtual destructor
// here, so the table starts with exactly these.

namespace PlxPLC {

constexpr IID AsIID(const TPlxGuid& guid) {
  return IID{guid.Data1,
             guid.Data2,
             guid.Data3,
             {guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
              guid.Data4[7]}};
}

// The caller's object of EnumerateParameters.
struct IPlxParameterCallback : IUnknown {
  virtual void Parameter(const char16_t* name, int32_t type, int32_t enum_type) = 0;

 protected:
  ~IPlxParameterCallback() = default;
};

struct IPlavikMatchAction;

struct IPlavikMessage : IUnknown {
  virtual int32_t GetMessageClass() = 0;
  virtual void StoreToTextBufferW(BSTR* text) = 0;
  virtual void StoreToDisplayTextBuffer(BSTR* text) = 0;
  virtual void StoreToBinBuffer(void** buffer, int32_t* size) = 0;

 protected:
  ~IPlavikMessage() = default;
};

struct IPlavikAction : IPlavikMessage {
  virtual int32_t GetActionClass() = 0;
  virtual const char16_t* GetActionClassName() = 0;
  virtual int32_t GetActionCode() = 0;
  virtual const char16_t* GetActionName() = 0;
  virtual const char16_t* GetActionPlainName() = 0;
  virtual const char16_t* GetActionDescription() = 0;
  virtual int32_t GetActionPriority() = 0;
  virtual int32_t GetActionFlags() = 0;
  virtual IPlavikMatchAction* CreateMatchAction() = 0;
  virtual int32_t GetNumberOfParameters() = 0;
  virtual void EnumerateParameters(IPlxParameterCallback* callback) = 0;
  virtual bool HasParameter(const char16_t* name) = 0;
  virtual void RemoveParameter(const char16_t* name) = 0;
  virtual int32_t GetParameterType(const char16_t* name) = 0;
  virtual int32_t GetParameterEnumType(const char16_t* name) = 0;
  virtual bool GetBoolParameter(const char16_t* name, bool* value) = 0;
  virtual bool GetInt32Parameter(const char16_t* name, int32_t* value) = 0;
  virtual bool GetInt64Parameter(const char16_t* name, int64_t* value) = 0;
  virtual bool GetDoubleParameter(const char16_t* name, double* value) = 0;
  virtual bool GetStringParameter(const char16_t* name, BSTR* value) = 0;
  virtual bool GetDateTimeParameter(const char16_t* name, TPlxDateTime* value) = 0;
  virtual bool GetGuidParameter(const char16_t* name, TPlxGuid* value) = 0;
  virtual bool GetEventTypeParameter(const char16_t* name, TEventTypeID* value) = 0;
  virtual bool GetMediaChannelParameter(const char16_t* name, TMediaChannelID* value) = 0;
  virtual bool GetResourceParameter(const char16_t* name, TResourceID* value) = 0;
  virtual bool GetRectParameter(const char16_t* name, TPlcRect* value) = 0;
  virtual bool GetDataSetParameter(const char16_t* name, const TPlcDataSetRecord** records, int32_t* count) = 0;
  virtual void SetBoolParameter(const char16_t* name, bool value) = 0;
  virtual void SetInt32Parameter(const char16_t* name, int32_t value) = 0;
  virtual void SetInt64Parameter(const char16_t* name, const int64_t* value) = 0;
  virtual void SetDoubleParameter(const char16_t* name, const double* value) = 0;
  virtual void SetStringParameter(const char16_t* name, const char16_t* value) = 0;
  virtual void SetDateTimeParameter(const char16_t* name, const TPlxDateTime* value) = 0;
  virtual void SetGuidParameter(const char16_t* name, const TPlxGuid* value) = 0;
  virtual void SetEventTypeParameter(const char16_t* name, const TEventTypeID* value) = 0;
  virtual void SetMediaChannelParameter(const char16_t* name, const TMediaChannelID* value) = 0;
  virtual void SetResourceParameter(const char16_t* name, const TResourceID* value) = 0;
  virtual void SetRectParameter(const char16_t* name, const TPlcRect* value) = 0;
  virtual void SetDataSetParameter(const char16_t* name, const TPlcDataSetRecord* records, int32_t count) = 0;
  virtual void SetEnumParameter(const char16_t* name, int32_t value, int32_t enum_type) = 0;
  virtual bool GetEventData(void* event_data) = 0;

 protected:
  ~IPlavikAction() = default;
};

struct IPlavikMatchAction : IPlavikAction {
  virtual const char16_t* MatchReserved1() = 0;
  virtual void MatchReserved2(void* reserved) = 0;
  virtual bool Matches(IPlavikAction* action) = 0;
  virtual int32_t MatchReserved3(void* reserved) = 0;
  virtual IPlavikAction* CreateActionFromTemplate() = 0;

 protected:
  ~IPlavikMatchAction() = default;
};

}  // namespace PlxPLC
