#pragma once

#include <cstddef>
#include <cstdint>

// The three checksums of backup files, each as its raw register: CRC-32
// (reflected 0xEDB88320) and CRC-32C (reflected 0x82F63B78), both preset
// 0xFFFFFFFF without a final complement, and the CRC-16 of the older layout's
// records: register = ((register << 8) | byte) XOR T[register >> 8] over the
// table of 0x1021, preset 0.

uint32_t BackupCrc32(const void* data, size_t length);
uint32_t BackupCrc32c(const void* data, size_t length);
uint16_t BackupCrc16(const void* data, size_t length);

// Test switch: true makes BackupCrc32c take the table path until it is reset.
void ForceBackupCrc32cTable(bool table);
// True when the SSE4.2 instruction computes BackupCrc32c.
bool BackupCrc32cUsesSse42();
