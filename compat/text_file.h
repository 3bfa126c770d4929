// The text files the programs read from their users: within a size limit, and
// as UTF-8 whatever byte-order mark they carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace compat {

// Why a text file was not taken.
enum class TextRefusal : uint8_t {
  kNone,
  kUnreadable,   // it does not open or read (errno tells)
  kTooLarge,     // more bytes than the reader's limit
  kBrokenUtf16,  // UTF-16 by its mark, but of an odd length or with a lone surrogate
  kNotUtf8,      // no mark and no UTF-8 (only where the reader asks for UTF-8)
};

// The text of a file's bytes in UTF-8: the mark of UTF-8 (EF BB BF) is dropped,
// UTF-16 with its mark (FF FE little-endian, FE FF big-endian) converted. With
// requireUtf8 unmarked bytes must be UTF-8. NULs are kept: the reader decides.
TextRefusal DecodeText(std::string_view bytes, std::string& text, bool requireUtf8);

// ReadFileLimited and DecodeText; *err gets errno of kUnreadable.
TextRefusal ReadTextFile(const std::string& path, size_t limit, std::string& text, bool requireUtf8,
                         int* err = nullptr);

// The number (from 1) of the first line holding a NUL, 0 when none does.
// Lines end at CR LF, LF or CR.
size_t FirstLineWithNul(std::string_view text);

// A limit in whole megabytes, as the refusals name it.
inline size_t Megabytes(size_t bytes) { return bytes >> 20; }

// The sentence that tells the user why: "The file is larger than 4 MB.", ...
// `limit` is the reader's limit, `err` the errno of kUnreadable.
std::string TextRefusalText(TextRefusal refusal, size_t limit, int err = 0);
// "Line 7 holds a NUL character."
std::string NulLineText(size_t line);

}  // namespace compat
