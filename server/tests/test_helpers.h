// Helpers the server's session tests share: an operator's password digest and
// a poll with the sessions' deadline.
#pragma once

#include <functional>
#include <string>

#include "base/md5.h"
#include "base/tests/test_support.h"

namespace server_test {

inline std::string Digest(const char* password) {
  TMD5Result result;
  return MD5Text(result, password);
}

// Polls done until it holds or ten seconds pass.
inline bool WaitUntil(const std::function<bool()>& done) { return test_support::WaitUntil(done, 10000); }

}  // namespace server_test
