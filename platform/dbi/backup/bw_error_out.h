#pragma once

#include <cstdint>
#include <exception>
#include <string>

// Error lines of the backup writer and reader: a debug line of source "BW",
// level 18, with the writing thread's id. The debug output's filter passes
// level 18 only where the settings allow it for "BW".

inline constexpr const char* kBWErrorSource = "BW";
inline constexpr int32_t kBWErrorLevel = 18;

// "<exception text> in <operation>".
void BWErrorOut(const std::exception& error, const char* operation);
// "Unknown exception occured in <operation>".
void BWErrorOut(const char* operation);

// The text of a line; a null exception text is the unknown exception's.
std::string BWErrorText(const char* exception_text, const char* operation);
