#include "platform/dbi/media/sei_writer.h"

#include "platform/dbi/media/signed_stream_format.h"

bool BuildUserDataSei(bool hevc, const void* data, size_t length, std::string& out) {
  using namespace signed_stream;
  out.clear();
  const size_t payload = length + sizeof kUserDataUuid;
  if (length == 0 || payload > kLargestPayload) return false;
  out.append("\x00\x00\x01", kSeiStartCodeLength);
  if (hevc) {
    out.append(reinterpret_cast<const char*>(kHevcSeiHeader), sizeof kHevcSeiHeader);
  } else {
    out.append(reinterpret_cast<const char*>(kH264SeiHeader), sizeof kH264SeiHeader);
  }
  out.push_back(static_cast<char>(kSeiPayloadUserData));
  out.append(payload / 255, '\xFF');
  out.push_back(static_cast<char>(payload % 255));
  out.append(reinterpret_cast<const char*>(kUserDataUuid), sizeof kUserDataUuid);
  out.append(static_cast<const char*>(data), length);
  return true;
}
