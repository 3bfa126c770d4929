#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/registry/reg_stream.h"

// Setup files: a 512-byte header, then the tree's binary form as
// TPlxRegistry::SaveToStream writes it.
//
//   offset  size  field
//        0     4  magic "PLXR"
//        4     4  version, int32 1
//        8     4  content tag, int32 chosen by the writer ("SETU", "XSET", ...)
//       12     4  header size, int32 512
//       16     4  data size, uint32: the data bytes after the header
//       20     4  data CRC, uint32, over the data bytes
//       24   484  zero
//      508     4  header CRC, uint32, over bytes 0 to 507
//
// Both CRCs are the raw register of the reflected CRC-32 (0xEDB88320) started
// at 0xFFFFFFFF, without final inversion: the complement of the usual CRC-32.
// Integers are little-endian.

struct TSetupFileHeader {
  char magic[4];
  int32_t version;
  int32_t content_tag;
  int32_t header_size;
  uint32_t data_size;
  uint32_t data_crc;
  uint8_t reserved[484];
  uint32_t header_crc;
};
static_assert(sizeof(TSetupFileHeader) == 512);
static_assert(offsetof(TSetupFileHeader, data_size) == 16 && offsetof(TSetupFileHeader, header_crc) == 508);

inline constexpr uint32_t kSetupFileHeaderSize = 512;
inline constexpr uint32_t kSetupFileBufferSize = 0xC000;

// Stream errors of the setup files (EMrvRegistry codes).
inline constexpr int32_t kSetupStreamEndOfFile = 1001;
inline constexpr int32_t kSetupStreamDataCrc = 1002;
inline constexpr int32_t kSetupStreamHeaderCrc = 1003;

// The CRC both header fields hold, over the bytes.
uint32_t SetupFileCrc(const void* data, size_t size, uint32_t crc = 0xFFFFFFFF);

// Writes a setup file: the file is created or truncated (mode 0600, it may
// hold passwords and keys) with a preliminary header whose data size, data
// CRC and header CRC are 0; the data go through a 0xC000-byte buffer that is
// flushed only when more bytes arrive. Close completes the header; without
// Close (a failed save) the file keeps the preliminary one and never reads
// back as valid.
class CSetupFileOutStream : public Zantor::TPlxRegOutStream {
 public:
  // The path's bytes as given. Raises the open error or "THugeStream::WriteBuffer".
  CSetupFileOutStream(const std::string& path, int32_t content_tag);
  ~CSetupFileOutStream() override;
  CSetupFileOutStream(const CSetupFileOutStream&) = delete;
  CSetupFileOutStream& operator=(const CSetupFileOutStream&) = delete;

  // All length bytes; a short write raises "THugeStream::WriteBuffer".
  void Write(const void* data, uint32_t length) override;
  // Flushes, writes the final header at offset 0 and closes the file.
  void Close();

  const TSetupFileHeader& Header() const { return header_; }

 private:
  void FlushBuffer();

  Zantor::ReferencePointer<Zantor::THugeHandleStream> file_;
  TSetupFileHeader header_{};
  uint32_t crc_ = 0xFFFFFFFF;
  uint32_t written_ = 0;  // data bytes written to the file
  uint32_t fill_ = 0;
  std::vector<uint8_t> buffer_;
};

// Reads a setup file: the header is read and its CRC checked on construction;
// the data go through a 0xC000-byte buffer with the CRC taken over exactly
// the bytes delivered; CloseStream checks data CRC and size after the load.
// Magic and version are not checked here.
class CSetupFileInStream : public Zantor::TPlxRegInStream {
 public:
  // The path's bytes as given. Raises the open error, "THugeStream::ReadBuffer"
  // for a short header, code 1003 for a wrong header CRC.
  explicit CSetupFileInStream(const std::string& path);
  ~CSetupFileInStream() override;
  CSetupFileInStream(const CSetupFileInStream&) = delete;
  CSetupFileInStream& operator=(const CSetupFileInStream&) = delete;

  // Exactly length bytes, or code 1001 when the file ends.
  void Read(void* data, int32_t length) override;
  // What the header still counts, bounded by what the file still holds.
  uint64_t Remaining() const override;
  [[noreturn]] void RaiseEndOfData() const override;

  // Code 1002 when the data CRC differs, then code 1001 when the delivered
  // count differs from the header's data size.
  void CloseStream();
  void Close();

  int32_t Magic() const;
  int32_t ContentTag() const { return header_.content_tag; }
  const TSetupFileHeader& Header() const { return header_; }

 private:
  Zantor::ReferencePointer<Zantor::THugeHandleStream> file_;
  TSetupFileHeader header_{};
  uint64_t file_data_size_ = 0;  // the bytes after the header on disk
  uint32_t crc_ = 0xFFFFFFFF;
  // 64 bits: data past 4 GiB must not pass the size check as its low part.
  uint64_t delivered_ = 0;
  uint32_t read_position_ = 0;
  uint32_t fill_ = 0;
  uint64_t buffered_total_ = 0;  // data bytes taken into the buffer so far
  std::vector<uint8_t> buffer_;
};
