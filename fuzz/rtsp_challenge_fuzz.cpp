// A 401 answer of an RTSP server read for its Basic and Digest challenges;
// the values go into the client's next request, which must stay one request:
// no value may carry a line end or a quotation mark into it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/rtsp/rtsp_client.h"

namespace {

class FuzzClient : public Zantor::RtspClient {
 public:
  void OnStep(const Zantor::Buffer::PtrType& /*buffer*/, Zantor::RtspStep /*step*/, int32_t /*timestamp*/) override {}
};

bool Clean(const std::string& value) {
  return value.find_first_of("\r\n\"") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Zantor::ReferencePointer<FuzzClient> client(new FuzzClient());
  client->url = "rtsp://127.0.0.1/x";
  client->userName = "user";
  Zantor::Buffer::PtrType answer = Zantor::BufferPool::Instance()->Allocate(0);
  answer->Append(data, size);
  client->ParseAuthenticateChallenge(*answer);
  if (!Clean(client->basicRealm) || !Clean(client->digestRealm) || !Clean(client->nonce)) abort();
  const std::string request = client->BuildOptionsRequest();
  size_t lines = 0;
  for (size_t at = request.find("\r\n"); at != std::string::npos; at = request.find("\r\n", at + 2)) ++lines;
  const size_t expected = client->digestRealm.empty() && client->basicCredentials.empty() ? 4 : 5;
  if (lines != expected || request.find('\n') != request.find("\r\n") + 1) abort();
  return 0;
}
