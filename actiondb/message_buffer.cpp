#include "actiondb/message_buffer.h"

#include "messages/tavi_message.h"

CTaviMessageBuffer& CTaviMessageBuffer::Instance() {
  static CTaviMessageBuffer buffer;
  return buffer;
}

bool CTaviMessageBuffer::Send(TDB_ActionCallback callback, void* context, TaviAPI_Namespace::CTaviMessage* message) {
  if (!callback || !message) return false;
  CAutoCriticalSection guard(lock_);
  int32_t error = 0, used = 0;
  if (!TaviAPI_Namespace::CTaviMessage::WriteBinary(message, data_, kSize, error, used)) return false;
  TDB_DataBlock block{data_, used};
  callback(context, false, &block);
  return true;
}
