#pragma once

#include <cstddef>
#include <cstdint>

// Constants of an action's stored forms: the binary image (binary_form.cpp),
// the one-line text form (text_form.cpp, text_grammar.cpp) and the display
// text (display_text.cpp).

namespace PlxPLC {

// Binary image: little-endian fields, no padding.
inline constexpr int32_t kBinaryInt32Size = 4;
inline constexpr int32_t kBinaryInt64Size = 8;
inline constexpr int32_t kBinaryDoubleSize = 8;
inline constexpr int32_t kBinaryGuidSize = 16;
inline constexpr int32_t kBinaryRectSize = 8;
// The units of a string follow its count: 2 bytes each, the terminating zero counted.
inline constexpr int32_t kBinaryUnitSize = 2;

// A match template's description record, and the key readers know it by.
inline constexpr const char16_t* kDescriptionName = u"Comment";
inline constexpr const char16_t* kDescriptionKey = u"comment";

// Text form and display text: room reserved before writing.
inline constexpr int32_t kTextReserve = 200;
// Text form.
inline constexpr char16_t kTextPrefixMatchAction = u'@';
inline constexpr char16_t kTextPrefixQueryText = u'?';
inline constexpr char16_t kTextPrefixAnswerText = u'!';
inline constexpr const char16_t* kTextOpen = u" (";
inline constexpr const char16_t* kTextClose = u")";
inline constexpr const char16_t* kTextSeparator = u", ";
inline constexpr const char16_t* kTextNameEnd = u": ";
inline constexpr const char16_t* kTextTupleOpen = u"{ ";
inline constexpr const char16_t* kTextTupleClose = u" }";
inline constexpr const char16_t* kTextUnknownValue = u"unknown";
// Lengths of the string values read back as a GUID or a date and time.
inline constexpr size_t kTextGuidLength = 36;
inline constexpr size_t kTextDateTimeLength = 33;

// Display text.
inline constexpr uint32_t kDefaultPriorityLevel = 5;
inline constexpr const char16_t* kDisplayNameEnd = u";";
// The Resource GUID {baa41e7c-9328-427e-943d-a66b44ef2fdb}: the rest of time,
// shown by the display name of value 0 of its enumeration type.
inline constexpr uint32_t kRestOfTimeData1 = 0xbaa41e7c;
inline constexpr uint16_t kRestOfTimeData2 = 0x9328;
inline constexpr uint16_t kRestOfTimeData3 = 0x427e;
inline constexpr uint8_t kRestOfTimeData4[8] = {0x94, 0x3d, 0xa6, 0x6b, 0x44, 0xef, 0x2f, 0xdb};
inline constexpr int32_t kRestOfTimeEnumType = 0x1032;
// The enumeration type of the two Bool values.
inline constexpr int32_t kBoolEnumType = 1;
// Int32 values of a catalogue enumeration carry a code with this bit set.
inline constexpr int32_t kCatalogueEnumBit = 0x1000;

}  // namespace PlxPLC
