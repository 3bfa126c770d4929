// Single action texts between the recording product's text form and the
// platform's. The caller frees the BSTR it receives; a null out argument
// receives nothing.
#include <cstdint>
#include <string>

#include "compat/com/com.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/foreign/recording_text.h"
#include "platform/actions/model/bstr.h"
#include "platform/actions/model/plx_exception.h"
#include "platform/actions/model/text_form.h"

using namespace PlxPLC;

namespace {

// Takes ownership of the text: it passes to the caller, or is freed here when there is nowhere to
// put it, so neither path leaks.
void HandOut(BSTR text, BSTR* out) {
  if (out != nullptr) {
    *out = text;
  } else {
    SysFreeString(text);
  }
}

}  // namespace

PLX_EXPORT bool Plavik_Action_ConvertMrvActionTextToPlxActionText(const char16_t* text, BSTR* out) {
  return WrappedCall([&] {
    // A null text is read as an empty one.
    TPlxAction* action = ConvertFromRecordingText(text != nullptr ? std::u16string_view(text) : std::u16string_view());
    if (action == nullptr) throw PlxPLCException(u"Action doesn't exist in PLX", kPlxErrorWrongAction);
    // Gives back the creation reference when the scope ends, also if storing the text throws.
    const TObjectReference given_back(action);
    BSTR made = nullptr;
    action->StoreToTextBufferW(&made);
    HandOut(made, out);
  });
}

PLX_EXPORT bool Plavik_Action_ConvertPlxActionTextToMrvActionText(BSTR text, BSTR* out) {
  return WrappedCall([&] {
    const std::u16string_view source = BstrView(text);
    TPlxAction* action = ReadTextMessage(source.data(), static_cast<int32_t>(source.size()), kClassForeignAction,
                                         true, nullptr);
    // Set up before the check below, so an action without a recording counterpart is given back
    // when that check throws.
    const TObjectReference given_back(action);
    // The null test comes first because the name is read from the action; an unreadable text and
    // an unconvertible action end in the same error.
    if (action == nullptr || !HasRecordingConversion(action->GetActionName())) {
      throw PlxPLCException(u"Action doesn't exist in MRV", kPlxErrorWrongAction);
    }
    HandOut(NewBstr(ConvertToRecordingText(*action)), out);
  });
}
