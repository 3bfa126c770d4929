// Received RTP payload fields: the input is an H.264 unit for the PPS id, and
// the same bytes build a JPEG header (first byte: type and restart interval,
// the next two: table length, then the tables and the extra bytes). The header
// must end exactly at the size the client reserves for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/rtsp/rtsp_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t id = Zantor::RtspClient::H264PpsId(data, size);
  if (id != -1 && (size < 2 || (data[0] & 0x1F) != 8)) abort();
  if (size < 3) return 0;
  const bool type_420 = (data[0] & 1) != 0;
  const uint16_t restart = static_cast<uint16_t>(data[0] >> 1);
  const size_t rest = size - 3;
  const uint32_t table_length = static_cast<uint32_t>(((size_t(data[1]) << 8 | data[2]) % 257) % (rest + 1));
  const uint8_t* tables = data + 3;
  const uint8_t* extra = tables + table_length;
  const uint32_t extra_length = static_cast<uint32_t>(rest - table_length);
  const uint32_t expected = Zantor::RtspClient::JpegHeaderSize(table_length, restart, extra_length);
  std::vector<uint8_t> header(expected);
  const uint32_t written = Zantor::RtspClient::BuildJpegHeader(header.data(), type_420, 640, 480, tables,
                                                               table_length, restart, extra, extra_length);
  if (written != expected || header[0] != 0xFF || header[1] != 0xD8) abort();
  return 0;
}
