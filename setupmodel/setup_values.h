// Helpers shared by the readers and writers of setup records.
#pragma once

#include <cstddef>
#include <string>

// Texts of setup records are read up to this many bytes unless a record says otherwise.
constexpr size_t SETUP_TEXT_MAX = 1023;

// A value or child name made from a printf format with one int ("DialUpAct.%03d").
std::string NumberedName(const char* format, int number);

// The name of the i-th child (from 1) of a numbered list: "1", "2", ...
inline std::string ListChildName(int index) { return std::to_string(index); }
