#pragma once

#include <cstddef>
#include <cstdint>

#include "actiongate/server/command_handler.h"

// The session of one gate client for command set 12: command 1 carries an
// action text to the registered callback, NotifyAction sends one to the client
// on the logical channel it opened.

namespace actiongate {

class HalcyraActionGateTravoListener : public Zantor::Server::CommandHandlerInterface {
 public:
  static constexpr int32_t kCommandSet = 12;
  static constexpr uint32_t kActionCommand = 1;
  static constexpr uint32_t kNotifyCommand = 2;

  HalcyraActionGateTravoListener();
  ~HalcyraActionGateTravoListener() override;

  void Initialize(const Zantor::ReferencePointer<Zantor::Server::ServerConnectionInfo>& info) override;
  void Deinitialize() override;
  void HandleCommand(Zantor::Buffer::PtrType& result, int32_t command, Zantor::Buffer& packet) override;
  void ExecuteAsyncCommand(Zantor::Buffer::PtrType& result, int32_t, Zantor::Buffer&,
                           Zantor::Server::AsyncAbortHandler*) override {
    result.Release();
  }
  bool HandleRawPacket(int32_t, int32_t, int32_t) override { return false; }
  void AbortAsyncCommand(Zantor::Buffer::PtrType& result, Zantor::Server::AsyncAbortHandler* abort, Zantor::Buffer&,
                         int32_t value) override;
  void LogicalChannelInfo(const Zantor::ReferencePointer<Zantor::IPacketSendOnly>& sender, int32_t kind, int32_t,
                          int32_t, int32_t) override;
  int32_t IsAsyncCommand(int32_t, Zantor::Buffer&, Zantor::ReferencePointer<Zantor::Server::AsyncAbortHandler>&) override {
    return 0;
  }

  // Sends the text as command 2 of set 12 when a channel is open.
  void NotifyAction(const char16_t* text, size_t count);

 private:
  Zantor::ReferencePointer<Zantor::IPacketSendOnly> sender_;
  Zantor::CriticalSection lock_;
  Zantor::ReferencePointer<Zantor::Server::ServerConnectionInfo> info_;
};

}  // namespace actiongate
