#include <cstring>
#include <string>

#include "framework/base/text_convert.h"
#include "platform/actions/model/form_constants.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/model/value_texts.h"
#include "platform/actions/mrvtext/mrv_steps.h"

// Value texts of the items:
//   Int32, Int64 signed decimal; Bool "1" or "0"; Double DoubleToText ("2.",
//   "0.5", "5.e-02"); String "text" and DateTime "<date/time text>", nothing
//   escaped; Guid "8-4-4-4-12" in lower case without braces;
//   MediaChannel { id, number, "name" }, or the number alone for id 0 and no name;
//   TypeId { id, "name" }, or "name" for id 0;
//   Resource { "guid", "name" }, or "name" for the null GUID;
//   Rect { a, b, c, d }, signed 16-bit values.

namespace PlxPLC {

namespace {

bool IsNull(const TPlxGuid& guid) {
  static constexpr TPlxGuid kNull{};
  return std::memcmp(&guid, &kNull, sizeof guid) == 0;
}

// The common frame: `text(accessor)` after the prefix, when there is something to write.
template <typename Text>
void Describe(ActionBuilder& builder, ItemList& items, const char16_t* parameter, const char16_t* prefix, Text&& text) {
  const ParameterAccessor accessor = builder.Parameter(parameter);
  if (prefix != nullptr && !accessor.HasValue()) return;
  std::u16string item = prefix != nullptr ? prefix : u"";
  item += text(accessor);
  items.push_back(std::move(item));
}

}  // namespace

void DescribeMediaChannelParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                                   const char16_t* prefix) {
  Describe(builder, items, parameter, prefix, [](const ParameterAccessor& p) {
    const MediaChannelValue channel = p.GetMediaChannel();
    if (channel.Id == 0 && channel.Name.empty()) return DecimalFormText(channel.Number);
    return kTextTupleOpen + DecimalFormText(channel.Id) + kTextSeparator + DecimalFormText(channel.Number) +
           kTextSeparator + QuotedFormText(channel.Name) + kTextTupleClose;
  });
}

void DescribeTypeIdParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter) {
  Describe(builder, items, parameter, nullptr, [](const ParameterAccessor& p) {
    const EventTypeValue event_type = p.GetEventType();
    if (event_type.Id == 0) return QuotedFormText(event_type.Name);
    return kTextTupleOpen + DecimalFormText(event_type.Id) + kTextSeparator + QuotedFormText(event_type.Name) +
           kTextTupleClose;
  });
}

void DescribeResourceParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                               const char16_t* prefix) {
  Describe(builder, items, parameter, prefix, [](const ParameterAccessor& p) {
    const ResourceValue resource = p.GetResource();
    if (IsNull(resource.Id)) return QuotedFormText(resource.Name);
    return kTextTupleOpen + QuotedFormText(GuidFormText(resource.Id)) + kTextSeparator + QuotedFormText(resource.Name) +
           kTextTupleClose;
  });
}

void DescribeRectParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter, const char16_t* prefix) {
  Describe(builder, items, parameter, prefix, [](const ParameterAccessor& p) {
    const RectValue rect = p.GetRect();
    return RectToText(TPlcRect{rect.A, rect.B, rect.C, rect.D});
  });
}

void DescribeStringParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                             const char16_t* prefix) {
  Describe(builder, items, parameter, prefix, [](const ParameterAccessor& p) { return QuotedFormText(p.GetString()); });
}

void DescribeInt32Parameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                            const char16_t* prefix) {
  Describe(builder, items, parameter, prefix, [](const ParameterAccessor& p) { return DecimalFormText(p.GetInt32()); });
}

void DescribeInt64Parameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                            const char16_t* prefix) {
  Describe(builder, items, parameter, prefix, [](const ParameterAccessor& p) { return DecimalFormText(p.GetInt64()); });
}

void DescribeDoubleParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                             const char16_t* prefix) {
  Describe(builder, items, parameter, prefix, [](const ParameterAccessor& p) { return DoubleToText(p.GetDouble()); });
}

void DescribeBoolParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter, const char16_t* prefix) {
  Describe(builder, items, parameter, prefix,
           [](const ParameterAccessor& p) { return std::u16string(p.GetBool() ? u"1" : u"0"); });
}

void DescribeDateTimeParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                               const char16_t* prefix) {
  Describe(builder, items, parameter, prefix,
           [](const ParameterAccessor& p) { return QuotedFormText(Zantor::Utf8ToWide(p.GetDateTime().ToText())); });
}

void DescribeGuidParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter) {
  Describe(builder, items, parameter, nullptr,
           [](const ParameterAccessor& p) { return QuotedFormText(GuidFormText(p.GetGuid())); });
}

}  // namespace PlxPLC
