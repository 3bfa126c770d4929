// TInstanceFile: an instance file of the special conditions as the import
// reads it: text of at most a limit of bytes, UTF-8 or UTF-16 with its
// byte-order mark; a header line of parameter names, then one line per
// instance, split at the delimiter of the chosen file kind. A row holding a
// NUL is refused (a NUL would cut its name or a value short) and named.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "compat/text_file.h"
#include "setup/logic/delimited_text.h"

class TInstanceFile {
 public:
  enum class TOutcome {
    Read,
    NoLines,   // the file is empty or does not open
    NoHeader,  // its first line has no fields
    Refused,   // too large, no known encoding, a NUL in the header: RefusalText says which
  };

  // The file's bytes read and decoded, its header split.
  static TInstanceFile FromFile(const std::string& path, size_t limit, const TDelimitedFormat& format);
  // The same of bytes at hand (a file that size).
  static TInstanceFile FromBytes(std::string_view bytes, size_t limit, const TDelimitedFormat& format);

  TOutcome Outcome() const { return m_outcome; }
  const std::string& RefusalText() const { return m_refusal; }
  const std::vector<std::string>& Header() const { return m_header; }
  // The fields of the next row that has any; false after the last one. Rows
  // holding a NUL are passed over and named in RefusedRows.
  bool NextRow(std::vector<std::string>& fields);
  // "Line 5 holds a NUL character.", one per refused row so far.
  const std::vector<std::string>& RefusedRows() const { return m_refusedRows; }

 private:
  explicit TInstanceFile(const TDelimitedFormat& format) : m_format(format) {}
  // The file of the decoded text, or refused for the reason.
  static TInstanceFile Made(const TDelimitedFormat& format, compat::TextRefusal refusal, size_t limit,
                            std::string text);
  void Take(std::string text);

  TDelimitedFormat m_format;
  TOutcome m_outcome = TOutcome::NoLines;
  std::string m_refusal;
  std::string m_text;
  size_t m_pos = 0;   // where the next line starts
  size_t m_line = 1;  // the number of the line read last
  std::vector<std::string> m_header;
  std::vector<std::string> m_refusedRows;
};
