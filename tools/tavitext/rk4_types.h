// The constants of the text tables, the matrix character set and the
// character test of every text the tool keeps.
//
// Texts are UTF-8. The matrix shows 120 characters, given as Windows-1252
// codes; they are kept here as the Unicode characters those codes stand for,
// each of which is one byte on the matrix line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavitext {

// Table kinds: what the storage, the lists and the send run call a table.
enum TTableKind : int {
  TableInputText = 0,
  TableAlarmText = 1,
  TableOutputText = 2,
  TableMacroText = 3,
  TableInputGroup = 4,
  TableOutputGroup = 5,
};
inline constexpr int kTableKinds = 6;

// The tool's key under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kRegistryKey = "Software\\Quandrel\\TaviText";

// The section names, in this order (macro before output).
inline constexpr std::array<std::string_view, 8> kSectionNames = {
    "Input Text", "Alarm Text", "Macro Text", "Output Text", "Input Group", "Output Group", "Positions", "Options"};
inline constexpr std::string_view kSectionInputText = kSectionNames[0];
inline constexpr std::string_view kSectionAlarmText = kSectionNames[1];
inline constexpr std::string_view kSectionMacroText = kSectionNames[2];
inline constexpr std::string_view kSectionOutputText = kSectionNames[3];
inline constexpr std::string_view kSectionInputGroup = kSectionNames[4];
inline constexpr std::string_view kSectionOutputGroup = kSectionNames[5];
inline constexpr std::string_view kSectionPositions = kSectionNames[6];
inline constexpr std::string_view kSectionOptions = kSectionNames[7];

// The section of a table kind (0..5).
std::string_view TableSection(int tableKind);

// Position kinds 0..6 and their entry names.
inline constexpr int kPositionKinds = 7;
inline constexpr std::array<std::string_view, kPositionKinds> kPositionEntryNames = {
    "Input", "Alarm", "Output", "Macro", "Date", "Time", "Free"};

// Group combinations 0..3: input group 1 or 2 on output group A or B.
inline constexpr int kGroupCombinations = 4;
inline constexpr std::array<std::string_view, kGroupCombinations> kCombinationNames = {"I1OA", "I2OA", "I1OB",
                                                                                        "I2OB"};

// The longest text the matrix takes, in characters.
inline constexpr int kMaxTextLength = 63;

// The 120 characters of the matrix, in code order.
const std::u32string& MatrixCharSet();
bool IsMatrixChar(char32_t character);

// Replaces every character outside the set by "#" (a byte that is no UTF-8 is
// one character); true when it replaced at least one.
bool ReplaceInvalidChars(std::string& text);

}  // namespace tavitext
