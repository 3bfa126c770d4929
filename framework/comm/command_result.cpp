#include "framework/comm/command_result.h"

#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"
#include "framework/comm/statistics_text.h"
#include "framework/comm/text_escape.h"

namespace Zantor {

Buffer::PtrType CreateSuccessResult() {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->AppendUInt8(1);
  return buffer;
}

Buffer::PtrType CreateFailureResult(const ServerExceptionInfo& info) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  info.WriteToBuffer(*buffer);
  return buffer;
}

ServerExceptionInfo ServerExceptionInfo::FromException(const ZantorException& exception) {
  return {exception.ClassValue(), exception.ErrorCode(), exception.ClassText(), exception.WideMessage(), {}};
}

ServerExceptionInfo ServerExceptionInfo::Unknown() {
  return {-1, -1, "Zantor::UnknownException", u"catch(...)", {}};
}

void ServerExceptionInfo::WriteToBuffer(Buffer& buffer) const {
  buffer.AppendUInt8(0);
  buffer.AppendInt32(errorclass);
  buffer.AppendInt32(errorcode);
  buffer.WriteString(originalclass);
  buffer.WriteWideString(description);
  buffer.WriteString(info);
}

void ServerExceptionInfo::ReadFromBuffer(Buffer& buffer) {
  errorclass = buffer.ReadRawInt32();
  errorcode = buffer.ReadRawInt32();
  buffer.ReadString(originalclass);
  buffer.ReadWideString(description);
  buffer.ReadString(info);
}

std::string ServerExceptionInfo::ToXml() const {
  std::string out = StatisticsElement("commandresult",
                                      {{"errorcode", std::to_string(static_cast<uint32_t>(errorcode))},
                                       {"errorclass", std::to_string(errorclass)},
                                       {"originalclass", EscapeXmlText(originalclass)},
                                       {"description", WideToAnsi(description)}},
                                      false);
  out += "<info>" + info + "</info></commandresult>";
  return out;
}

ServerException::ServerException(const ServerExceptionInfo& info)
    : ZantorException(info.description, info.errorcode, info.errorclass, info.ToXml()),
      original_class_(info.originalclass) {}

void CheckCommandResult(Buffer& buffer) {
  if (buffer.ReadRawUInt8() != 0) return;
  ServerExceptionInfo info;
  info.ReadFromBuffer(buffer);
  throw ServerException(info);
}

}  // namespace Zantor
