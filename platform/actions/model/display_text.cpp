#include "platform/actions/model/display_text.h"

#include <atomic>
#include <cstring>

#include "framework/base/date_text.h"
#include "framework/base/text_convert.h"
#include "platform/actions/model/action.h"
#include "platform/actions/model/form_constants.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/model/value_texts.h"

// The display text, one line:
//   ["? " | "! "] display name ";" {" " shown name ": " shown value ";"}
// The prefix only for classes 5 and 6 (a template has none). The records come
// in the text form's order; each is looked up among the action's catalogue
// parameters, else among the generic parameters, and left out when that
// entry's priority level is above the process's. The shown name is the
// entry's display name, else the record's own. Shown values:
//   Bool, and Int32 of a catalogue enumeration: the enumeration value's display
//   name when the catalogue has it, else "1"/"0" or the number;
//   Int64 decimal; Double as in the text form; WideString "text";
//   DateTime "2024/03/05 12:00:00,000" (no bias); Guid "guid";
//   EventType "name", or the id without a name;
//   MediaChannel "3 (Gate camera)", "3" without a name, "#: 7" for number 0;
//   Resource: the rest-of-time GUID by its enumeration value's display name
//   (else "0"), else "name", or "guid" without a name;
//   Rect "(top,left)-(bottom,right)"; DataSet its stored text; else "unknown".

namespace PlxPLC {

namespace {

std::atomic<uint32_t> priority_level{kDefaultPriorityLevel};

bool IsRestOfTime(const TPlxGuid& guid) {
  return guid.Data1 == kRestOfTimeData1 && guid.Data2 == kRestOfTimeData2 && guid.Data3 == kRestOfTimeData3 &&
         std::memcmp(guid.Data4, kRestOfTimeData4, sizeof guid.Data4) == 0;
}

// The display name of an enumeration value, or null.
TPlxEnumRef EnumValue(int32_t enum_type, int32_t value) {
  return TPlxActionCatalogue::Instance().FindEnumValue(enum_type, value);
}

std::u16string ShownValue(const TPlxParameterValue& value) {
  switch (value.Type()) {
    case pvtBool: {
      bool on = false;
      value.AsBool(on);
      if (TPlxEnumRef shown = EnumValue(kBoolEnumType, on ? 1 : 0)) return shown->DisplayNameW();
      return on ? u"1" : u"0";
    }
    case pvtInt32: {
      int32_t number = 0;
      value.AsInt32(number);
      if (value.EnumType() & kCatalogueEnumBit) {
        if (TPlxEnumRef shown = EnumValue(value.EnumType(), number)) return shown->DisplayNameW();
      }
      return DecimalFormText(number);
    }
    case pvtDateTime: {
      Zantor::TZantorDateTime time;
      value.GetDateTime(time);
      return QuotedFormText(Zantor::AnsiToWide(Zantor::FormatTime(time.ToLocalSystemTime(), 0)));
    }
    case pvtEventType: {
      TEventTypeID event_type{};
      value.GetEventType(event_type);
      return event_type.name[0] != u'\0' ? QuotedFormText(event_type.name) : DecimalFormText(event_type.id);
    }
    case pvtMediaChannel: {
      TMediaChannelID channel{};
      value.GetMediaChannel(channel);
      if (channel.name[0] != u'\0') return DecimalFormText(channel.number) + u" (" + channel.name + u")";
      return channel.number != 0 ? DecimalFormText(channel.number) : u"#: " + DecimalFormText(channel.id);
    }
    case pvtResource: {
      TResourceID resource{};
      value.GetResource(resource);
      if (IsRestOfTime(resource.id)) {
        if (TPlxEnumRef shown = EnumValue(kRestOfTimeEnumType, 0)) return shown->DisplayNameW();
        return u"0";
      }
      if (resource.name[0] != u'\0') return QuotedFormText(resource.name);
      return QuotedFormText(GuidFormText(resource.id));
    }
    case pvtRect: {
      TPlcRect rect{};
      value.GetRect(rect);
      return u"(" + DecimalFormText(rect.top) + u"," + DecimalFormText(rect.left) + u")-(" +
             DecimalFormText(rect.bottom) + u"," + DecimalFormText(rect.right) + u")";
    }
    case pvtDataSet: {
      std::u16string stored;
      value.AsText(stored);
      return stored;
    }
    default:
      // Int64, Double, WideString and Guid as in the text form.
      return TextFormValue(value);
  }
}

// The record's entry among the action's parameters, else among the generic ones.
const TPlxParameterInternalInfo* FindEntry(const TPlxActionInternalInfo* entry, const std::u16string& name,
                                           TPlxParameterRef& generic) {
  const std::u16string key = MakeParameterKey(name);
  if (entry != nullptr) {
    for (const TPlxParameterInternalInfo& listed : entry->Parameters()) {
      if (listed.Key() == key) return &listed;
    }
  }
  generic = TPlxActionCatalogue::Instance().FindGenericParameter(name);
  return generic.Get();
}

}  // namespace

uint32_t PriorityLevel() { return priority_level.load(std::memory_order_relaxed); }

void SetPriorityLevel(uint32_t level) { priority_level.store(level, std::memory_order_relaxed); }

void WriteDisplayText(TPlxDisplayWriter& writer, const TPlxAction& action) {
  writer.entry = action.Entry();
  std::u16string& text = writer.text;
  text.reserve(text.size() + kTextReserve);
  if (action.MessageClass() == kClassQueryText) text += kPrefixQueryText;
  if (action.MessageClass() == kClassAnswerText) text += kPrefixAnswerText;
  text += writer.entry ? writer.entry->DisplayNameW() : action.Name();
  text += kDisplayNameEnd;
  writer.header_end = text.size();
  const uint32_t level = PriorityLevel();
  for (const TPlxParameter* parameter : TextFormOrder(action)) {
    TPlxParameterRef generic;
    const TPlxParameterInternalInfo* listed = FindEntry(writer.entry, parameter->Name(), generic);
    if (listed != nullptr && static_cast<uint32_t>(listed->PriorityLevel()) > level) continue;
    writer.shown_name = listed ? listed->DisplayNameW() : parameter->Name();
    writer.shown_value = ShownValue(parameter->Value());
    text += u" " + writer.shown_name + kTextNameEnd + writer.shown_value + kDisplayNameEnd;
    // An entry found without a generic lookup is one of the action's own.
    if (writer.catalogue_record != nullptr && listed != nullptr && !generic) {
      writer.catalogue_record(writer, writer.context);
    }
  }
}

}  // namespace PlxPLC
