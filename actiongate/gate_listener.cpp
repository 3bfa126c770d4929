#include "actiongate/gate_listener.h"

#include <string>

#include "actiongate/gate_callback.h"
#include "actiongate/gate_global_object.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/debug_out.h"
#include "framework/comm/command_result.h"

namespace actiongate {
namespace {

constexpr char kSource[] = "HalcyraActionGateTravoListener";

Zantor::DebugOut Line() { return Zantor::DebugOut(kSource, Zantor::kDebugOutInfo); }

// Frees the text however the callback returns.
class ScopedBstr {
 public:
  explicit ScopedBstr(const std::u16string& text) : text_(SysAllocStringLen(text.data(), uint32_t(text.size()))) {}
  ~ScopedBstr() { SysFreeString(text_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  BSTR Get() const { return text_; }

 private:
  BSTR text_;
};

}  // namespace

HalcyraActionGateTravoListener::HalcyraActionGateTravoListener() {
  Line() << "Constructor HalcyraActionGateTravoListener";
}

HalcyraActionGateTravoListener::~HalcyraActionGateTravoListener() {
  Line() << "Destructor HalcyraActionGateTravoListener";
}

void HalcyraActionGateTravoListener::Initialize(
    const Zantor::ReferencePointer<Zantor::Server::ServerConnectionInfo>& info) {
  Line() << "Initialize new connection request from " << (info ? info->PeerAddressText() : std::u16string());
  info_ = info;
  GetGlobalObject().AddSession(this);
}

void HalcyraActionGateTravoListener::Deinitialize() {
  Line() << "Deinitialize";
  GetGlobalObject().RemoveSession(this);
}

void HalcyraActionGateTravoListener::HandleCommand(Zantor::Buffer::PtrType& result, int32_t command,
                                                   Zantor::Buffer& packet) {
  Line() << "Command received";
  result = Zantor::CreateSuccessResult();
  const HalcyraActionGateTravoCallback callback = ActionCallback();
  if (command == int32_t(kActionCommand) && callback != nullptr) {
    std::u16string text;
    packet.ReadWideString(text);
    Line() << "Action received: " << text;
    ScopedBstr copy(text);
    callback(copy.Get());
  }
  Line() << "Sending result";
}

void HalcyraActionGateTravoListener::AbortAsyncCommand(Zantor::Buffer::PtrType& result,
                                                       Zantor::Server::AsyncAbortHandler* abort, Zantor::Buffer&,
                                                       int32_t value) {
  if (abort != nullptr) abort->Abort(value);
  result.Release();
}

void HalcyraActionGateTravoListener::LogicalChannelInfo(const Zantor::ReferencePointer<Zantor::IPacketSendOnly>& sender,
                                                        int32_t kind, int32_t, int32_t, int32_t) {
  Line() << "LogicalChannelInfo";
  Zantor::ReferencePointer<Zantor::IPacketSendOnly> old;
  Zantor::ScopedLock lock(lock_);
  if (kind == 1) {
    if (sender_.Get() != sender.Get()) {
      old = sender_;
      sender_ = sender;
    }
  } else if (kind == 2) {
    old.MoveAssign(sender_);
  }
}

void HalcyraActionGateTravoListener::NotifyAction(const char16_t* text, size_t count) {
  Line() << "NotifyAction";
  Zantor::ScopedLock lock(lock_);
  if (!sender_) return;
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  Zantor::Client::WriteCommandId(*buffer, uint8_t(kCommandSet), kNotifyCommand);
  buffer->Communication().command_group = uint8_t(kCommandSet);
  buffer->Communication().command = kNotifyCommand;
  buffer->WriteWideString(text, count);
  sender_->Send(buffer, -1, false);
}

}  // namespace actiongate
