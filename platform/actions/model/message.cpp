/*
 * Gives the action objects their reference count, marshaler, process-wide live count and three
 * store calls. A store call runs the derived class's virtual writer method and hands the caller
 * newly allocated memory, a BSTR or a COM task block. The live count follows construction and
 * destruction, not the reference count, so an object at count 0 that nobody has deleted is still
 * counted.
 */
#include "platform/actions/model/message.h"

#include <new>

#include "framework/base/text_convert.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/model/bstr.h"
#include "platform/actions/model/display_text.h"
#include "platform/actions/model/text_form.h"

namespace PlxPLC {

namespace {

std::atomic<int32_t> open_handles{0};

}  // namespace

// The foreign class and the own class of a kind stand for each other: a request for 3 accepts
// class 1 as well, but not 4. A message of class 5 or 6 gives false for every request.
bool AcceptsClass(int32_t requested, int32_t message_class) {
  const bool action = message_class == kClassForeignAction || message_class == kClassAction;
  const bool match_action = message_class == kClassForeignMatchAction || message_class == kClassMatchAction;
  switch (requested) {
    case kAcceptAny:
    case kAcceptAnyToo:
      return action || match_action;
    case kClassForeignAction:
    case kClassAction:
      return action;
    case kClassForeignMatchAction:
    case kClassMatchAction:
      return match_action;
    default:
      return false;
  }
}

int32_t OpenHandleCount() { return open_handles.load(); }

TPlxMessage::TPlxMessage(int32_t message_class, std::u16string_view name, bool add_reference)
    : message_class_(message_class), name_(name), count_(add_reference ? 1 : 0) {
  // This object becomes the marshaler's outer unknown. A failure is not fatal: the object lives on
  // with a null marshaler.
  if (CoCreateFreeThreadedMarshaler(this, &marshaler_) < 0) marshaler_ = nullptr;
  open_handles.fetch_add(1);
}

TPlxMessage::~TPlxMessage() {
  // The inner unknown of an aggregated object counts for itself, so this Release does not come
  // back to count_.
  if (marshaler_) marshaler_->Release();
  open_handles.fetch_sub(1);
}

uint32_t TPlxMessage::AddRef() { return static_cast<uint32_t>(count_.fetch_add(1) + 1); }

uint32_t TPlxMessage::Release() {
  // The result of this one atomic step decides who deletes; reading count_ again could let two
  // threads both see 0. The local also keeps the return value usable once the object is gone.
  const int32_t left = count_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return static_cast<uint32_t>(left);
}

void TPlxMessage::StoreToTextBufferW(BSTR* text) {
  if (text == nullptr) return;
  TPlxTextWriter writer;
  StoreToText(writer);
  *text = NewBstr(writer.text);
}

void TPlxMessage::StoreToDisplayTextBuffer(BSTR* text) {
  if (text == nullptr) return;
  TPlxDisplayWriter writer;
  StoreToDisplayText(writer);
  *text = NewBstr(writer.text);
}

// The caller frees the block with CoTaskMemFree. Both passes must produce the same bytes, so the
// message may not change between them. The outputs are written last and stay untouched when the
// allocation throws.
void TPlxMessage::StoreToBinBuffer(void** buffer, int32_t* size) {
  if (buffer == nullptr || size == nullptr) return;
  // Measured with room 0, then stored into a block of that size.
  TPlxBinaryWriter measure(nullptr, 0);
  StoreToBinary(measure);
  const auto needed = static_cast<size_t>(measure.Needed());
  void* block = CoTaskMemAlloc(needed);
  if (block == nullptr) throw std::bad_alloc();
  TPlxBinaryWriter writer(block, measure.Needed());
  StoreToBinary(writer);
  *buffer = block;
  *size = static_cast<int32_t>(needed);
}

// Converted anew at each call, so a pointer from an earlier call should not be used after the next
// one.
const char* TPlxMessage::NameA() const {
  name_a_ = Zantor::WideToAnsi(name_);
  return name_a_.c_str();
}

}  // namespace PlxPLC
