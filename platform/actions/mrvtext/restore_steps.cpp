#include <bit>
#include <exception>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/guid.h"
#include "framework/base/text_convert.h"
#include "platform/actions/model/value_texts.h"
#include "platform/actions/mrvtext/mrv_steps.h"

// Numbers are read like atoi from the member's narrow form: blanks, a sign,
// the leading digits, saturated at the type's limits; an empty member gives 0.
// Decimals are read with strtod in the C locale.

namespace PlxPLC {

namespace {

int32_t Int32Of(const std::u16string& text) { return MrvNumberInt32(text); }
int64_t Int64Of(const std::u16string& text) { return ReadInt64Text(Zantor::WideToUtf8(text)); }
double DoubleOf(const std::u16string& text) { return ReadDoubleText(Zantor::WideToUtf8(text)); }
int16_t Int16Of(const std::u16string& text) { return static_cast<int16_t>(static_cast<uint16_t>(Int32Of(text))); }

enum class TFailures { Raise, Swallow };

// The common frame: `set(token, accessor)` on the current token when the step
// may take it, then the next token.
template <typename Set>
void Restore(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label,
             TFailures failures, Set&& set) {
  if (!builder.HasAction() || tokens.NextToken >= tokens.Tokens.size()) return;
  const ParameterToken& token = tokens.Tokens[tokens.NextToken];
  if (label != nullptr && !MrvLabelEquals(label, token.Label)) return;
  if (failures == TFailures::Swallow) {
    try {
      ParameterAccessor accessor = builder.Parameter(parameter);
      set(token, accessor);
    } catch (const std::exception&) {
      // The parameter keeps its earlier value; the token is used up all the same.
    }
  } else {
    ParameterAccessor accessor = builder.Parameter(parameter);
    set(token, accessor);
  }
  ++tokens.NextToken;
}

}  // namespace

int32_t MrvNumberInt32(const std::u16string& text) { return ReadInt32Text(Zantor::WideToUtf8(text)); }

bool MrvLabelEquals(const char16_t* label, const std::u16string& token_label) {
  const std::u16string_view wanted(label);
  return wanted.size() == token_label.size() && MakeParameterKey(wanted) == MakeParameterKey(token_label);
}

void RestoreMediaChannelField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter,
                              const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Raise, [](const ParameterToken& t, ParameterAccessor& p) {
    if (!t.ChannelNumber.empty()) {
      p.SetMediaChannel({Int64Of(t.ChannelId), t.ChannelName, Int32Of(t.ChannelNumber)});
    } else {
      p.SetMediaChannel({0, u"", Int32Of(t.Integer)});
    }
  });
}

void RestoreTypeIdField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter) {
  Restore(builder, tokens, parameter, nullptr, TFailures::Raise, [](const ParameterToken& t, ParameterAccessor& p) {
    if (!t.EventTypeId.empty()) {
      p.SetEventType({Int64Of(t.EventTypeId), t.EventTypeName});
    } else {
      p.SetEventType({0, t.Text});
    }
  });
}

void RestoreResourceField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Swallow, [](const ParameterToken& t, ParameterAccessor& p) {
    if (!t.ResourceId.empty()) {
      Zantor::Guid guid;
      Zantor::StrToGuid(t.ResourceId.c_str(), guid);
      p.SetResource({std::bit_cast<TPlxGuid>(guid), t.ResourceName});
    } else {
      p.SetResource({TPlxGuid{}, t.Text});
    }
  });
}

void RestoreRectField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Raise, [](const ParameterToken& t, ParameterAccessor& p) {
    p.SetRect({Int16Of(t.RectA), Int16Of(t.RectB), Int16Of(t.RectC), Int16Of(t.RectD)});
  });
}

void RestoreStringField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Raise,
          [](const ParameterToken& t, ParameterAccessor& p) { p.SetString(t.Text); });
}

void RestoreEnumField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label,
                      int32_t enum_type) {
  Restore(builder, tokens, parameter, label, TFailures::Raise,
          [enum_type](const ParameterToken& t, ParameterAccessor& p) { p.SetEnum(Int32Of(t.Integer), enum_type); });
}

void RestoreInt32Field(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Raise,
          [](const ParameterToken& t, ParameterAccessor& p) { p.SetInt32(Int32Of(t.Integer)); });
}

void RestoreInt64Field(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Raise,
          [](const ParameterToken& t, ParameterAccessor& p) { p.SetInt64(Int64Of(t.Integer)); });
}

void RestoreDoubleField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Raise, [](const ParameterToken& t, ParameterAccessor& p) {
    p.SetDouble(DoubleOf(t.Decimal.empty() ? t.Integer : t.Decimal));
  });
}

void RestoreBoolField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Raise,
          [](const ParameterToken& t, ParameterAccessor& p) { p.SetBool(Int32Of(t.Integer) != 0); });
}

void RestoreDateTimeField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label) {
  Restore(builder, tokens, parameter, label, TFailures::Swallow, [](const ParameterToken& t, ParameterAccessor& p) {
    Zantor::TZantorDateTime time;
    time.SetFromString(Zantor::WideToUtf8(t.Text));
    p.SetDateTime(time);
  });
}

void RestoreGuidField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter) {
  Restore(builder, tokens, parameter, nullptr, TFailures::Swallow, [](const ParameterToken& t, ParameterAccessor& p) {
    Zantor::Guid guid;
    Zantor::StrToGuid(t.Text.c_str(), guid);
    p.SetGuid(std::bit_cast<TPlxGuid>(guid));
  });
}

}  // namespace PlxPLC
