// An answer of an RTSP server: the completeness test of the receive, the four
// answer evaluations (the DESCRIBE one reads the stream description and its
// parameter sets) and the interleaved frames cut from the same bytes. No
// evaluation may read outside the answer; the frames left over are a tail of
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/base/buffer_pool.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/rtsp_texts.h"

namespace {

class FuzzClient : public Zantor::RtspClient {
 public:
  void OnStep(const Zantor::Buffer::PtrType& /*buffer*/, Zantor::RtspStep /*step*/, int32_t /*timestamp*/) override {}
};

Zantor::Buffer::PtrType Copy(const uint8_t* data, size_t size) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  buffer->Append(data, size);
  return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Zantor::ReferencePointer<FuzzClient> client(new FuzzClient());
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int32_t length = Zantor::CompleteAnswerLength(text, static_cast<uint32_t>(size));
  if (length > static_cast<int64_t>(size) || length < -1) abort();

  client->settings.noAudio = size % 2 == 0;
  client->hostText.clear();
  Zantor::Buffer::PtrType answer = Copy(data, size);
  client->EvaluateOptionsAnswer(answer);
  answer = Copy(data, size);
  if (client->EvaluateDescribeAnswer(answer) == Zantor::RtspStep::DescribeOK) {
    client->frameStep = Zantor::RtspStep::PictureH265I;
    client->StartNalUnit();
    client->StartNalUnit();
    client->videoFrame->Clear();
  }
  // client_port items would bind the ports they name.
  if (text.find("client_port=") == std::string_view::npos) {
    answer = Copy(data, size);
    client->EvaluateVideoSetupAnswer(answer);
    answer = Copy(data, size);
    client->EvaluateAudioSetupAnswer(answer);
  }

  client->tcpReceiveBuffer = Copy(data, size);
  Zantor::Buffer::PtrType reply;
  client->DemuxInterleavedFrames(reply);
  const uint32_t left = client->tcpReceiveBuffer->DataSize();
  if (left > size) abort();
  if (left > 0 && std::memcmp(client->tcpReceiveBuffer->Data(), data + (size - left), left) != 0) abort();
  return 0;
}
