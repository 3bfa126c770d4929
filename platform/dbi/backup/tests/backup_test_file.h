#pragma once

// A backup writer over a fresh file in overlapped mode with 8 KiB blob
// buffers and a fixed clock, its file header written and its position after it.

#include <string>

#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/writer_io.h"

namespace backup_test {

inline Zantor::ReferencePointer<TZBKBackupWriter> NewBackupFile(const std::string& path, TBackupFileHeader& header) {
  Zantor::ReferencePointer<TZBKBackupWriter> writer(new TZBKBackupWriter);
  writer->Stream = new TDBIBackupFile(std::u16string(path.begin(), path.end()),
                                      Zantor::kGenericRead | Zantor::kGenericWrite, 0, Zantor::kCreateAlways, 0);
  writer->Stream->Overlapped = true;
  writer->WriteBufferSize = 8192;
  writer->Clock.FileTimeNow = [] { return uint64_t(777); };
  const uint8_t fresh[16] = {9, 9, 9};
  BuildFileHeader(header, nullptr, 0, 0, 0, 0xFFFFFFFF, nullptr, 5, fresh);
  FinalizeFileHeader(header, 0);
  writer->WriteAt(writer->HeaderIo, 0, &header, sizeof header);
  writer->SetPosition(4096);
  return writer;
}

}  // namespace backup_test
