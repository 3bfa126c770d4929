// Ids of the texts of the registry tree editor and its value editors.
#pragma once

#include <cstdint>

namespace RegistryText {
inline constexpr uint32_t ImportFilter = 10001;
inline constexpr uint32_t ExportFilter = 10004;
inline constexpr uint32_t QuasmereExportFilter = 10008;
inline constexpr uint32_t HalcyraRoot = 10010;
inline constexpr uint32_t QuasmereRoot = 10012;
inline constexpr uint32_t NameHeader = 10014;
inline constexpr uint32_t DataHeader = 10016;
inline constexpr uint32_t SaveChanges = 10018;
inline constexpr uint32_t CannotOpenFile = 10020;
inline constexpr uint32_t NewKey = 10022;
inline constexpr uint32_t EditByte = 10024;
inline constexpr uint32_t EditWord = 10026;
inline constexpr uint32_t EditDword = 10028;
inline constexpr uint32_t EditQword = 10030;
inline constexpr uint32_t SetExtension = 10032;
inline constexpr uint32_t WholeFileName = 10033;
inline constexpr uint32_t NodeFileName = 10034;
inline constexpr uint32_t DeleteKeyQuestion = 10035;
inline constexpr uint32_t DeleteValueQuestion = 10036;
inline constexpr uint32_t FileIsReadOnly = 10038;
inline constexpr uint32_t FileExists = 10040;
inline constexpr uint32_t DoubleEntries = 10042;
inline constexpr uint32_t DoubleKeys = 10044;
inline constexpr uint32_t MoveOntoItself = 10046;
inline constexpr uint32_t MoveBelowItself = 10048;
inline constexpr uint32_t NamesDiffer = 10050;
inline constexpr uint32_t Caption = 10950;
}  // namespace RegistryText
