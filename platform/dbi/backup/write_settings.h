#pragma once

#include <cstdint>
#include <string>

// Settings of the backup writer: HKLM "SOFTWARE\Quandrel\Plx\BackupWriter",
// opened once when the library loads, its values read at each use.
//   "WriteBufferSizeKB"         2048  blob write buffer, not a network drive
//   "WriteBufferSizeNetworkKB"  1024  the same on a network drive
//   "WriteMode"                 0     2: synchronous writes, else overlapped

inline constexpr const char* kBackupWriterKey = "SOFTWARE\\Quandrel\\Plx\\BackupWriter";

// Drive types as the file's volume reports them.
inline constexpr uint32_t kDriveRemovable = 2;
inline constexpr uint32_t kDriveFixed = 3;
inline constexpr uint32_t kDriveRemote = 4;

inline constexpr uint32_t kWriteModeSynchronous = 2;

// Bytes of each blob write buffer: a value v > 7 gives min(v, 8192) KiB
// rounded up to whole pages, else 8192 bytes.
uint32_t WriteBufferSizeFor(uint32_t drive_type);

// Sets the no-buffering flag on a fixed drive and clears it elsewhere; sets
// the overlapped flag (true) unless "WriteMode" is 2 (cleared, false).
bool ApplyWriteMode(uint32_t& create_flags, uint32_t drive_type);

// The drive type of the folder's file system: network file systems are
// remote, everything else fixed.
uint32_t DriveTypeOfFolder(const std::string& folder);
