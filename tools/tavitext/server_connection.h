// What the send run needs of a server connection: sending one raw-data action
// to a named recipient.
#pragma once

#include <cstdint>
#include <string>

namespace tavitext {

class TServerConnection {
 public:
  virtual ~TServerConnection() = default;
  // Sends the action SendRawData(parameter, first, second) to the recipient;
  // false when the client library refused it (LastError tells why) or the
  // action does not fit the message buffer.
  virtual bool SendRawData(const std::string& recipient, int64_t parameter, const std::string& first,
                           const std::string& second) = 0;
  virtual int32_t LastError() const = 0;
};

}  // namespace tavitext
