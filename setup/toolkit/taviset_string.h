// The setup program's texts by id: the string table merged from every
// strings.tsv under setup/.
#pragma once

#include <cstdint>
#include <string>

// The UTF-8 text of the id; the empty text for an id the table lacks.
std::string TaviSetString(uint32_t id);

// Ids of the texts this folder uses itself.
namespace TaviSetText {
inline constexpr uint32_t None = 10106;
inline constexpr uint32_t Software = 10108;
inline constexpr uint32_t Hardware = 10110;
inline constexpr uint32_t Both = 10112;
inline constexpr uint32_t Mark = 10114;
inline constexpr uint32_t Space = 10116;
inline constexpr uint32_t Even = 10118;
inline constexpr uint32_t Odd = 10120;
inline constexpr uint32_t OneStopBit = 10122;
inline constexpr uint32_t OneAndAHalfStopBits = 10124;
inline constexpr uint32_t TwoStopBits = 10126;
inline constexpr uint32_t ConfirmRemoval = 10207;
inline constexpr uint32_t Caption = 10950;
}  // namespace TaviSetText
