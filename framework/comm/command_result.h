#pragma once

#include <cstdint>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/exception.h"

// Command results: the marker byte 1 followed by the command's results, or 0
// followed by the record of the exception the far end raised:
//   int32 errorclass, int32 errorcode, originalclass (tag 11 text),
//   description (tag 12 text), info (tag 11 text)

namespace Zantor {

// A pooled buffer holding the marker byte 1.
Buffer::PtrType CreateSuccessResult();

struct ServerExceptionInfo;
// A pooled buffer holding the marker byte 0 and the record.
Buffer::PtrType CreateFailureResult(const ServerExceptionInfo& info);

struct ServerExceptionInfo {
  int32_t errorclass = 0;
  int32_t errorcode = 0;
  std::string originalclass;
  std::u16string description;
  std::string info;

  static ServerExceptionInfo FromException(const ZantorException& exception);
  // For anything caught that is not a framework exception.
  static ServerExceptionInfo Unknown();

  // Appends the marker byte 0 and the record.
  void WriteToBuffer(Buffer& buffer) const;
  // Reads the record after the marker byte.
  void ReadFromBuffer(Buffer& buffer);
  // <commandresult errorcode="…" errorclass="…" originalclass="…" description="…"><info>…</info></commandresult>
  std::string ToXml() const;
};

// A failure of the far end, raised on the requesting side.
class ServerException : public ZantorException {
 public:
  explicit ServerException(const ServerExceptionInfo& info);
  // The far end's class name.
  std::string ClassText() const override { return original_class_; }

 private:
  std::string original_class_;
};

// Reads the marker byte; 0 raises the ServerException of the record that follows.
void CheckCommandResult(Buffer& buffer);

}  // namespace Zantor
