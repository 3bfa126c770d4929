#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/actions/include/plx_actions.h"

// The one-line text form of an action or match template (its layout in
// text_form.cpp, its grammar in text_grammar.cpp).

namespace PlxPLC {

class TPlxAction;
class TPlxParameter;
class TPlxParameterValue;

// The text being written; `first` marks that no record was written yet.
struct TPlxTextWriter {
  std::u16string text;
  bool first = true;
};

void WriteTextMessage(TPlxTextWriter& writer, const TPlxAction& action);

// The records in the order the text forms write them: a template's
// description, the catalogue parameters the action holds in catalogue order,
// then the rest in key order.
std::vector<const TPlxParameter*> TextFormOrder(const TPlxAction& action);

// Six significant digits without a trailing point; a point before an exponent
// is followed by a 0 ("5.0e-02").
std::u16string DoubleFormText(double value);
// "text", nothing escaped.
std::u16string QuotedFormText(std::u16string_view text);
// Signed decimal.
std::u16string DecimalFormText(int64_t value);
// Lower case, no braces.
std::u16string GuidFormText(const TPlxGuid& guid);
// A value as the text form writes it.
std::u16string TextFormValue(const TPlxParameterValue& value);

// One message from UTF-16 text, or null; `consumed` (may be null) receives the
// units read up to and including the closing parenthesis. Objects that look
// like the recording product's go through its library with the caller's text.
TPlxAction* ReadTextMessage(const char16_t* text, int32_t length, int32_t filter, bool owned, int32_t* consumed);
// The same for narrow text, read as UTF-8 whatever `utf8` says; `consumed` in bytes.
TPlxAction* ReadTextMessageA(const char* text, int32_t bytes, int32_t filter, bool owned, bool utf8, int32_t* consumed);
// The parse alone, without the recording product's route.
TPlxAction* ParseTextMessage(std::u16string_view text, int32_t filter, bool owned, int32_t* consumed);

}  // namespace PlxPLC
