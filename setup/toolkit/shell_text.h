// Ids of the texts of the setup object manager and the setup connection.
#pragma once

#include <cstdint>

namespace ShellText {
inline constexpr uint32_t ImportFilter = 10002;
inline constexpr uint32_t TaviSetExportFilter = 10006;
inline constexpr uint32_t QuasmereExportFilter = 10008;
inline constexpr uint32_t HalcyraParameters = 10010;
inline constexpr uint32_t CannotOpenFile = 10020;
inline constexpr uint32_t SetExtension = 10032;
inline constexpr uint32_t DefaultFileName = 10033;
inline constexpr uint32_t FileIsReadOnly = 10038;
inline constexpr uint32_t FileWriteError = 10041;
inline constexpr uint32_t CannotCreateTmpFile = 10070;
inline constexpr uint32_t CannotFillTmpFile = 10072;
inline constexpr uint32_t TransferRefused = 10079;
inline constexpr uint32_t TransferRefusedActiveAlarms = 10080;
inline constexpr uint32_t TransferRefusedDatabaseNotReady = 10081;
inline constexpr uint32_t Error = 10252;
inline constexpr uint32_t ReplaceIt = 10900;
inline constexpr uint32_t SaveIt = 10902;
inline constexpr uint32_t Caption = 10950;
inline constexpr uint32_t Export = 10952;
inline constexpr uint32_t Import = 10954;
inline constexpr uint32_t SetupToServer = 10956;
inline constexpr uint32_t SetupWasChanged = 10958;
inline constexpr uint32_t NewSetup = 10960;
inline constexpr uint32_t Connect = 10962;
inline constexpr uint32_t Disconnect = 10964;
}  // namespace ShellText
