#pragma once

#include <cstdint>
#include <string>

#include "framework/base/huge_stream.h"

// The backup writer's target: a file stream with the properties the export
// layer sets when it creates the file.
class TDBIBackupFile : public Zantor::THugeFileStream {
 public:
  TDBIBackupFile() = default;
  // Opens or raises "THugeFileStream::CheckedOpen: file create/open error!".
  TDBIBackupFile(const std::u16string& file_name, uint32_t access, uint32_t share, uint32_t disposition,
                 uint32_t flags)
      : Zantor::THugeFileStream(file_name, access, share, disposition, flags) {}

  uint32_t DriveType = 3;       // fixed
  bool Overlapped = false;      // positioned writes; else seek and write
  uint64_t SizeLimit = 0;       // of the file system, 0: none
  bool Created = false;         // the open made the file: it did not exist
};
