#pragma once

#include <cstdint>
#include <string>

#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_file.h"
#include "platform/dbi/backup/privacy_session.h"
#include "platform/dbi/include/PlxDBI.h"

// What the backup writer exports hand the writer: the file they create, the
// session settings of the registry and the caller's session record as the
// writer's options.

// The largest file when the file system is not known.
inline constexpr uint64_t kDefaultBackupSizeLimit = 0x00000FFFFFFF0000ull;

// The backup file of one writer: created for reading and writing with mode
// 0600 (a file that exists keeps its mode), held with an exclusive flock and
// then emptied, so a file another writer holds is refused with 32 and keeps
// its bytes. Write-through and delete-on-close of the flags are honoured; the
// drive type and the largest file come from the folder's file system, the
// overlapped mode from "WriteMode". Raises the system error of the open.
Zantor::ReferencePointer<TDBIBackupFile> CreateBackupDeviceFile(const std::u16string& path, uint32_t file_flags);

// A device file the writer could not open: removed when CreateBackupDeviceFile
// made it (a file that existed stays, emptied).
void RemoveCreatedBackupDeviceFile(TDBIBackupFile& file);

// The largest file of a file system by its statfs type.
uint64_t FileSystemSizeLimit(uint64_t file_system_type);

// A 56-byte session record from HKLM "SOFTWARE\Quandrel\Plx\DBI", read anew:
// "BackupWriter_ReencodingEnabled" (false), "BackupWriter_ReencodingQuality"
// (0; above 255: 0), "BackupWriter_ExplicitPrivacyMode" (0; above 3: 0).
TBackupWriterInitializeParams RegistrySessionParams();

// The writer's session options of a caller's record; the privacy list is
// taken from its 40-byte entries.
TBackupPrivacyOptions SessionOptions(const TBackupWriterInitializeParams& params);
