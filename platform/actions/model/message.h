#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/actions/model/plavik_interfaces.h"

// The base of every action object: message class, name, the caller's two free
// numbers, the free-threaded marshaler and the reference count. It gives the
// defaults of the published slots; the parameter slots are the action's.

namespace PlxPLC {

// Message classes and their text prefixes.
inline constexpr int32_t kClassForeignAction = 1;
inline constexpr int32_t kClassForeignMatchAction = 2;
inline constexpr int32_t kClassAction = 3;
inline constexpr int32_t kClassMatchAction = 4;
inline constexpr int32_t kClassQueryText = 5;
inline constexpr int32_t kClassAnswerText = 6;
inline constexpr const char16_t* kPrefixMatchAction = u"@ ";
inline constexpr const char16_t* kPrefixQueryText = u"? ";
inline constexpr const char16_t* kPrefixAnswerText = u"! ";
// Requested kinds that accept every object.
inline constexpr int32_t kAcceptAny = 0;
inline constexpr int32_t kAcceptAnyToo = 0x7fffffff;

// Whether a reader asked for `requested` hands out a message of `message_class`.
bool AcceptsClass(int32_t requested, int32_t message_class);

// Messages alive in the process.
int32_t OpenHandleCount();

class TPlxAction;
class TPlxBinaryWriter;
struct TPlxDisplayWriter;
struct TPlxTextWriter;

class TPlxMessage : public IPlavikMatchAction {
 public:
  uint32_t AddRef() override;
  // Deletes the object when the count drops to 0.
  uint32_t Release() override;
  // Gives a reference back without deleting the object at 0: the creators
  // that hand out an object nobody holds yet.
  void DropReference() { count_.fetch_sub(1); }
  int32_t GetMessageClass() override { return message_class_; }
  void StoreToTextBufferW(BSTR* text) override;
  void StoreToDisplayTextBuffer(BSTR* text) override;
  void StoreToBinBuffer(void** buffer, int32_t* size) override;

  int32_t GetActionClass() override { return 0; }
  const char16_t* GetActionClassName() override { return u""; }
  int32_t GetActionCode() override { return 0; }
  const char16_t* GetActionName() override { return u""; }
  const char16_t* GetActionPlainName() override { return u""; }
  const char16_t* GetActionDescription() override { return u""; }
  int32_t GetActionPriority() override { return 0; }
  int32_t GetActionFlags() override { return 0; }
  IPlavikMatchAction* CreateMatchAction() override { return nullptr; }

  const char16_t* MatchReserved1() override { return u""; }
  void MatchReserved2(void*) override {}
  bool Matches(IPlavikAction*) override { return false; }
  int32_t MatchReserved3(void*) override { return 0; }
  IPlavikAction* CreateActionFromTemplate() override { return nullptr; }

  // The internal slots.
  virtual ~TPlxMessage();
  // A copy with one reference.
  virtual TPlxAction* Clone() = 0;
  virtual int32_t GetInternalIndex() = 0;
  // Append the display text, the text form and the binary image.
  virtual void StoreToDisplayText(TPlxDisplayWriter& writer) = 0;
  virtual void StoreToText(TPlxTextWriter& writer) = 0;
  virtual void StoreToBinary(TPlxBinaryWriter& writer) = 0;

  // The caller's free numbers.
  int32_t InternalData() const { return internal_data_; }
  void SetInternalData(int32_t value) { internal_data_ = value; }
  int32_t MessageFlags() const { return message_flags_; }
  void SetMessageFlags(int32_t value) { message_flags_ = value; }
  int32_t MessageClass() const { return message_class_; }
  // The current count, read without synchronisation.
  int32_t ReferenceCount() const { return count_.load(std::memory_order_relaxed); }
  // The name as given at construction.
  const std::u16string& Name() const { return name_; }

 protected:
  // Count 1 with `add_reference`, else 0.
  TPlxMessage(int32_t message_class, std::u16string_view name, bool add_reference);
  TPlxMessage(const TPlxMessage&) = delete;
  TPlxMessage& operator=(const TPlxMessage&) = delete;

  // The marshaler's inner unknown, or null.
  IUnknown* Marshaler() const { return marshaler_; }
  // The name in the system code page, kept in the object.
  const char* NameA() const;

 private:
  int32_t internal_data_ = 0;
  int32_t message_flags_ = 0;
  int32_t message_class_;
  std::u16string name_;
  mutable std::string name_a_;
  IUnknown* marshaler_ = nullptr;
  std::atomic<int32_t> count_;
};

}  // namespace PlxPLC
