#include "framework/comm/client_communication.h"

#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/login_exchange.h"
#include "framework/comm/command_result.h"

namespace Zantor::Client {

void ClientCommunication::ServerRequest(Buffer::PtrType& answer, int32_t, const Buffer::PtrType&) {
  const CommandResultException refusal("ServerRequest not implemented", kNotImplementedCode);  // class 3
  answer = BufferPool::Instance()->Allocate(0);
  ServerExceptionInfo::FromException(refusal).WriteToBuffer(*answer);
}

void ClientCommunication::OnMessage(const Buffer::PtrType& buffer) {
  if (buffer->ReadRawUInt8() != kCommandIdMarker) return;
  buffer->ReadRawUInt32();  // the command id
  buffer->ReadRawUInt16();  // its check value
}

}  // namespace Zantor::Client
