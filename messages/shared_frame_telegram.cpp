/*
 * Builds the telegram of an action or activity once and copies it into the output for each
 * recipient. PrepareSharedTelegram must run first: AppendSharedTelegram builds nothing and returns
 * false when the message keeps no frame.
 */
#include "messages/shared_frame_telegram.h"

#include <memory>
#include <optional>

#include "base/command_telegrams.h"
#include "base/qsmii_buf.h"
#include "base/telegram_frame.h"
#include "messages/tavi_message.h"

namespace TaviAPI_Namespace {

namespace {

// The recipient the telegram names: the override, else the message's own.
int64_t NamedRecipient(const CTaviMessage& message, int64_t recipient) {
  // Since 0 means no override, a caller cannot use it to replace the message's recipient with 0.
  return recipient != 0 ? recipient : message.GetRecipient();
}

}  // namespace

uint32_t SharedTelegramCommand(const CTaviMessage& message) {
  switch (message.GetKind()) {
    case TAVI_KIND_ACTION:
      return CMD_TAVIACTION;
    case TAVI_KIND_ACTIVITY:
      return CMD_TAVIACTIVITY;
    default:
      return 0;
  }
}

void PrepareSharedTelegram(const CTaviMessage& message, int64_t recipient) {
  const uint32_t command = SharedTelegramCommand(message);
  if (command == 0 || message.GetSharedFrame().Find(command) != nullptr) return;
  // The telegram only reads the message.
  auto* self = const_cast<CTaviMessage*>(&message);
  // Only one of the two is filled; both live at function scope so that the reference telegram
  // stays valid to the end.
  std::optional<CCMD_TaviAction> action;
  std::optional<CCMD_TaviActivity> activity;
  CCMD_TaviMessage_Params& telegram = command == CMD_TAVIACTION
                                          ? static_cast<CCMD_TaviMessage_Params&>(action.emplace(self, recipient))
                                          : activity.emplace(self, recipient);
  thread_local CQSMIIBuf scratch;
  thread_local std::vector<uint8_t> bytes;
  bytes.clear();
  // On failure nothing is kept, so a later append returns false.
  if (AppendCommand(scratch, telegram, bytes) != 0) return;
  auto frame = CSharedFrame::TFrame::Make(bytes.data(), bytes.size());
  frame->Command = command;
  frame->Recipient = NamedRecipient(message, recipient);
  frame->RecipientAt = telegram.GetRecipientFrameOffset();
  // Command, Recipient and RecipientAt must be set before this, as other threads can read the
  // frame once it is kept. If another thread was first, this frame is simply freed.
  message.GetSharedFrame().Keep(std::move(frame));
}

bool AppendSharedTelegram(const CTaviMessage& message, int64_t recipient, std::vector<uint8_t>& out) {
  const uint32_t command = SharedTelegramCommand(message);
  const CSharedFrame::TFrame* frame = command != 0 ? message.GetSharedFrame().Find(command) : nullptr;
  if (frame == nullptr) return false;
  // Another recipient's copy differs only in the recipient it names.
  const int64_t named = NamedRecipient(message, recipient);
  // Decided before out is touched, so a false return leaves it unchanged.
  if (frame->Recipient != named && frame->RecipientAt < 0) return false;
  const size_t start = out.size();
  out.insert(out.end(), frame->Data(), frame->Data() + frame->Size);
  if (frame->Recipient != named) {
    const uint64_t value = static_cast<uint64_t>(named);
    // Patches the copy, never the shared frame. The low half goes first: 0x0000000100000002
    // becomes 02 00 00 00 01 00 00 00.
    telegram::PutLE32(out.data() + start + frame->RecipientAt, static_cast<uint32_t>(value));
    telegram::PutLE32(out.data() + start + frame->RecipientAt + 4, static_cast<uint32_t>(value >> 32));
  }
  return true;
}

}  // namespace TaviAPI_Namespace
