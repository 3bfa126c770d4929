#include "platform/bridge/loop_guard.h"

#include "compat/utf8.h"
#include "platform/bridge/platform_calls.h"
#include "platform/bridge/platform_text.h"
#include "platform/bridge/text_compare.h"

namespace Plx {

namespace {

constexpr char16_t kStampProperty[] = u"HalcyraServer";
// The reading kind of the decode: actions only.
constexpr int32_t kActionsOnly = 1;

// An action object decoded from a buffer, closed when it goes.
class DecodedAction {
 public:
  DecodedAction(const PlatformCalls& calls, const void* buffer, int32_t size)
      : calls_(calls), action_(calls.PlxAct_CreateFromBinBuffer(buffer, size, kActionsOnly, nullptr)) {}
  ~DecodedAction() {
    if (action_ != nullptr) calls_.PlxAct_CloseHandle(action_);
  }
  DecodedAction(const DecodedAction&) = delete;
  DecodedAction& operator=(const DecodedAction&) = delete;

  PlxAction* get() const { return action_; }

 private:
  const PlatformCalls& calls_;
  PlxAction* const action_;
};

}  // namespace

int32_t StampAction(const PlatformCalls& calls, const std::u16string& host, const void* buffer, int32_t size,
                    unsigned char (&stamp)[kStampBufferSize]) {
  const DecodedAction action(calls, buffer, size);
  if (action.get() == nullptr) return 0;
  if (!calls.PlxAct_SetProperty(action.get(), kStampProperty, host.c_str())) return 0;
  int32_t written = 0;
  if (!calls.PlxAct_StoreToBinBuffer(action.get(), stamp, kStampBufferSize, &written)) return 0;
  return written > 0 && written <= kStampBufferSize ? written : 0;
}

bool CarriesStampOf(const PlatformCalls& calls, const std::u16string& host, const void* buffer, int32_t size) {
  std::u16string stamped;
  {
    const DecodedAction action(calls, buffer, size);
    if (action.get() == nullptr) return false;
    // A missing property is either a false result or a null text.
    const char16_t* value = nullptr;
    if (calls.PlxAct_GetProperty(action.get(), kStampProperty, &value)) stamped = CopyPlatformText(value);
  }
  if (stamped.empty()) return false;
  // Both texts are UTF-8 after the conversion, so the comparison cannot fail.
  return EqualNoCase(compat::Utf16ToUtf8(stamped), compat::Utf16ToUtf8(host));
}

}  // namespace Plx
