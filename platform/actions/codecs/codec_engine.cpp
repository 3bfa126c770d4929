/*
 * Moves action parameters between the plain pointer and number arguments of the exports and an
 * action's parameter map, steered by a member's row of names and forms. CreateMember fills a new
 * action through SetArgument, and DecodeMember copies an existing action's values out through
 * GetArgument. Both pair parameter i of the row with element i of the caller's array, so the array
 * must follow the row's order and be at least as long. A form means the same in SetArgument,
 * GetArgument and ValueTypeOf, so a new form needs a case in all three, and one in IsOptional if
 * it may be left out.
 */
#include "platform/actions/codecs/codec_engine.h"

#include <bit>

#include "platform/actions/model/parameter_setters.h"
#include "platform/actions/model/plx_exception.h"

namespace PlxPLC::codecs {

namespace {

// Only casts, so null stays null; used where the setter called takes null to mean "leave the
// parameter out".
template <class T>
const T* As(const void* pointer) {
  return static_cast<const T*>(pointer);
}
// A mandatory record or number behind a pointer.
template <class T>
const T& Required(const void* pointer) {
  // In raises the invalid-parameter error on null, so the dereference is never reached and the
  // error ends the whole Create.
  return In(static_cast<const T*>(pointer));
}
// No null check and no type check: the form alone decides T, so the caller's variable must exist
// and be exactly of that type.
template <class T>
T& Target(void* variable) {
  return *static_cast<T*>(variable);
}

// Reinterprets the bits without converting fields. It compiles only while both types have the same
// size, and gives the right date only while their fields lie in the same order.
Zantor::TZantorDateTime DateTimeOf(const TPlxDateTime& value) { return std::bit_cast<Zantor::TZantorDateTime>(value); }

// Bool and Int32 travel in argument.value, a DataSet uses value and pointer, and the other forms
// read just the pointer.
void SetArgument(TPlxParameterMap& map, const TCodecParameter& parameter, const TCodecArgument& argument) {
  const std::u16string_view name = parameter.name;
  const void* pointer = argument.pointer;
  switch (parameter.form) {
    case TCodecForm::Bool: {
      // Keeps the low eight bits of the number: 2 stays 2, while 256 becomes 0. The setter takes
      // an address, hence the local variable.
      const auto byte = static_cast<uint8_t>(argument.value);
      SetOptionalBoolParameter(map, name, &byte);
      break;
    }
    case TCodecForm::OptionalBool:
      SetOptionalBoolParameter(map, name, As<uint8_t>(pointer));
      break;
    case TCodecForm::Int32:
      // A plain number passes enumeration type 0 here, so one setter serves numbers and
      // enumerations.
      SetEnumParameter(map, name, argument.value, parameter.enum_type);
      break;
    case TCodecForm::OptionalInt32:
      SetOptionalEnumParameter(map, name, As<int32_t>(pointer), parameter.enum_type);
      break;
    case TCodecForm::Int64:
      map.SetInt64(name, Required<int64_t>(pointer));
      break;
    case TCodecForm::OptionalInt64:
      SetOptionalInt64Parameter(map, name, As<int64_t>(pointer));
      break;
    case TCodecForm::Double:
      map.SetDouble(name, Required<double>(pointer));
      break;
    case TCodecForm::OptionalDouble:
      SetOptionalDoubleParameter(map, name, As<double>(pointer));
      break;
    case TCodecForm::Text:
      map.SetString(name, As<char16_t>(pointer));
      break;
    case TCodecForm::AnsiText:
      SetAnsiStringParameter(map, name, As<char>(pointer));
      break;
    case TCodecForm::DateTime:
      map.SetDateTime(name, DateTimeOf(Required<TPlxDateTime>(pointer)));
      break;
    case TCodecForm::OptionalDateTime:
      // The value must be dereferenced to be converted, so null is dealt with first.
      if (pointer == nullptr) {
        map.Remove(name);
      } else {
        map.SetDateTime(name, DateTimeOf(*As<TPlxDateTime>(pointer)));
      }
      break;
    case TCodecForm::Guid:
      map.SetGuid(name, Required<TPlxGuid>(pointer));
      break;
    case TCodecForm::EventType:
      map.SetEventType(name, Required<TEventTypeID>(pointer));
      break;
    case TCodecForm::MediaChannel:
      map.SetMediaChannel(name, Required<TMediaChannelID>(pointer));
      break;
    case TCodecForm::OptionalMediaChannel:
      SetOptionalMediaChannelParameter(map, name, As<TMediaChannelID>(pointer));
      break;
    case TCodecForm::Resource:
      map.SetResource(name, Required<TResourceID>(pointer));
      break;
    case TCodecForm::OptionalResource:
      SetOptionalResourceParameter(map, name, As<TResourceID>(pointer));
      break;
    case TCodecForm::Rect:
      map.SetRect(name, Required<TPlcRect>(pointer));
      break;
    case TCodecForm::OptionalRect:
      SetOptionalRectParameter(map, name, As<TPlcRect>(pointer));
      break;
    case TCodecForm::DataSet:
      // With a count of 0 or less the pointer is not looked at, so an empty set may come with
      // null; with a count of 3, say, a null pointer raises the error. The records must lie one
      // after another, since only the first one's address is passed on.
      map.SetDataSet(name, argument.value > 0 ? &Required<TPlcDataSetRecord>(pointer) : nullptr, argument.value);
      break;
  }
}

// A getter's result into the caller's variable, which stays as it was when
// the getter refuses.
template <class T, class Getter>
void Copy(const TPlxParameterValue* value, Getter getter, void* variable) {
  // Uninitialised on purpose of the flow below: it is read only after the getter has returned
  // true.
  T result;
  if (value != nullptr && (value->*getter)(result)) Target<T>(variable) = result;
}

// A missing parameter shows in two ways. Mandatory numbers and records leave the caller's variable
// as it was, so the caller should preset it; texts, optional forms and data sets write null, and a
// data set also a count of 0.
void GetArgument(TPlxParameterMap& map, const TCodecParameter& parameter, const TCodecOut& out) {
  const std::u16string_view name = parameter.name;
  const TPlxParameter* entry = map.Find(name);
  const TPlxParameterValue* value = entry != nullptr ? &entry->Value() : nullptr;
  switch (parameter.form) {
    case TCodecForm::Bool: {
      // The getter fills a bool while the caller's variable is a byte, so the result goes through
      // a local and is written as exactly 0 or 1.
      bool result;
      if (value != nullptr && value->AsBool(result)) Target<uint8_t>(out.target) = result ? 1 : 0;
      break;
    }
    case TCodecForm::Int32:
      Copy<int32_t>(value, &TPlxParameterValue::AsInt32, out.target);
      break;
    case TCodecForm::Int64:
      Copy<int64_t>(value, &TPlxParameterValue::AsInt64, out.target);
      break;
    case TCodecForm::Double:
      Copy<double>(value, &TPlxParameterValue::AsDouble, out.target);
      break;
    case TCodecForm::OptionalBool:
    case TCodecForm::OptionalInt32:
      // Hands out an address instead of a copy, so it is good only while the action keeps that
      // value. The pointee is 32 bits wide for OptionalBool too, although Create takes a byte for
      // it.
      Target<const int32_t*>(out.target) = value != nullptr ? value->KeptInt32() : nullptr;
      break;
    case TCodecForm::OptionalInt64:
      Target<const int64_t*>(out.target) = value != nullptr ? value->KeptInt64() : nullptr;
      break;
    case TCodecForm::OptionalDouble:
      Target<const double*>(out.target) = value != nullptr ? value->KeptDouble() : nullptr;
      break;
    case TCodecForm::Text: {
      const char16_t* text = nullptr;
      // Three outcomes: no parameter writes null, a readable text writes its pointer, and a value
      // that AsTextW refuses leaves the variable alone.
      if (value == nullptr || value->AsTextW(text)) Target<const char16_t*>(out.target) = text;
      break;
    }
    case TCodecForm::AnsiText:
      GetAnsiStringParameter(map, name, &Target<const char*>(out.target));
      break;
    case TCodecForm::DateTime: {
      Zantor::TZantorDateTime result;
      if (value != nullptr && value->GetDateTime(result)) {
        Target<TPlxDateTime>(out.target) = std::bit_cast<TPlxDateTime>(result);
      }
      break;
    }
    case TCodecForm::OptionalDateTime:
      Target<const TPlxDateTime*>(out.target) =
          value != nullptr ? reinterpret_cast<const TPlxDateTime*>(value->DateTimeBytes()) : nullptr;
      break;
    case TCodecForm::Guid:
      Copy<TPlxGuid>(value, &TPlxParameterValue::GetGuid, out.target);
      break;
    case TCodecForm::EventType:
      Copy<TEventTypeID>(value, &TPlxParameterValue::GetEventType, out.target);
      break;
    case TCodecForm::MediaChannel:
      Copy<TMediaChannelID>(value, &TPlxParameterValue::GetMediaChannel, out.target);
      break;
    case TCodecForm::Resource:
      Copy<TResourceID>(value, &TPlxParameterValue::GetResource, out.target);
      break;
    case TCodecForm::Rect:
      Copy<TPlcRect>(value, &TPlxParameterValue::GetRect, out.target);
      break;
    case TCodecForm::OptionalRect:
      Target<const TPlcRect*>(out.target) =
          value != nullptr ? reinterpret_cast<const TPlcRect*>(value->RectBytes()) : nullptr;
      break;
    case TCodecForm::OptionalMediaChannel:
    case TCodecForm::OptionalResource: {
      // The record kept beside the value, for a value of the parameter's own type only.
      const void* record = nullptr;
      GetOptionalRecordParameter(map, name, &record);
      // The type check is needed because a record may be found for a value of another type; the
      // caller must not read that as this form's record.
      if (value == nullptr || value->Type() != ValueTypeOf(parameter.form)) record = nullptr;
      Target<const void*>(out.target) = record;
      break;
    }
    case TCodecForm::DataSet: {
      const TPlcDataSetRecord* records = nullptr;
      int32_t count = 0;
      // Both are reset after a refusal, so the pointer and the count always agree.
      if (value == nullptr || !value->GetDataSet(records, count)) {
        records = nullptr;
        count = 0;
      }
      // The count is stored without a null check, so this form needs both members of TCodecOut.
      Target<const TPlcDataSetRecord*>(out.target) = records;
      *out.count = count;
      break;
    }
  }
}

}  // namespace

// A mandatory form and its optional twin give the same type, because being optional affects the
// exports and not the stored value.
int32_t ValueTypeOf(TCodecForm form) {
  switch (form) {
    case TCodecForm::Bool:
    case TCodecForm::OptionalBool:
      return pvtBool;
    case TCodecForm::Int32:
    case TCodecForm::OptionalInt32:
      return pvtInt32;
    case TCodecForm::Int64:
    case TCodecForm::OptionalInt64:
      return pvtInt64;
    case TCodecForm::Double:
    case TCodecForm::OptionalDouble:
      return pvtDouble;
    case TCodecForm::Text:
    case TCodecForm::AnsiText:
      return pvtWideString;
    case TCodecForm::DateTime:
    case TCodecForm::OptionalDateTime:
      return pvtDateTime;
    case TCodecForm::Guid:
      return pvtGuid;
    case TCodecForm::EventType:
      return pvtEventType;
    case TCodecForm::MediaChannel:
    case TCodecForm::OptionalMediaChannel:
      return pvtMediaChannel;
    case TCodecForm::Resource:
    case TCodecForm::OptionalResource:
      return pvtResource;
    case TCodecForm::Rect:
    case TCodecForm::OptionalRect:
      return pvtRect;
    case TCodecForm::DataSet:
      return pvtDataSet;
  }
  // Reached only by a number that is no enumerator; with no default above, compilers can warn
  // about a form that was forgotten.
  return pvtNone;
}

bool IsOptional(TCodecForm form) {
  switch (form) {
    case TCodecForm::OptionalBool:
    case TCodecForm::OptionalInt32:
    case TCodecForm::OptionalInt64:
    case TCodecForm::OptionalDouble:
    case TCodecForm::OptionalDateTime:
    case TCodecForm::OptionalMediaChannel:
    case TCodecForm::OptionalResource:
    case TCodecForm::OptionalRect:
      return true;
    default:
      return false;
  }
}

PlxAction* CreateMember(const TCodecMember& member, const TCodecArgument* arguments) noexcept {
  return Wrapped<PlxAction*>(nullptr, [&] {
    // Released again when a parameter cannot be set.
    TObjectReference action(new TPlxAction(member.action, true));
    // Stops at the first argument that throws; the reference then drops the half-filled action and
    // the caller gets null.
    for (size_t i = 0; i < member.parameters.size(); ++i) {
      SetArgument(action->Parameters(), member.parameters[i], arguments[i]);
    }
    // The local reference gives up its count when the lambda ends, so this extra one is what the
    // returned handle owns. It comes after the loop so that a failed Create leaves no count
    // behind.
    action->AddRef();
    return HandleOf(&*action);
  });
}

bool DecodeMember(const TCodecMember& member, PlxAction* handle, const TCodecOut* outs) noexcept {
  return WrappedCall([&] {
    TPlxAction& action = Object(handle);
    // Must stay ahead of the loop: the row's forms fit only this action's parameters, and a
    // refusal must leave every out variable untouched.
    if (action.GetActionCode() != member.code) throw PlxPLCException(u"Wrong decode method", kPlxErrorWrongAction);
    for (size_t i = 0; i < member.parameters.size(); ++i) {
      GetArgument(action.Parameters(), member.parameters[i], outs[i]);
    }
  });
}

}  // namespace PlxPLC::codecs
