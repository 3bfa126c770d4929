// Delimited text of the instance files: one line of fields split at a delimiter,
// with a quote character around fields that hold the delimiter, the quote, a
// blank or a line break (a quote inside a quoted field is doubled).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TDelimitedFormat {
  char Delimiter = ',';
  char Quote = '"';
};

// The fields of one line; an empty line has none.
std::vector<std::string> SplitDelimited(std::string_view line, const TDelimitedFormat& format);
// The line of the fields, quoted where a field needs it.
std::string JoinDelimited(const std::vector<std::string>& fields, const TDelimitedFormat& format);
// The lines of a text file's bytes: split at CR LF, LF or CR; a break at the
// end makes no further line.
std::vector<std::string> SplitTextLines(std::string_view text);
// The same one line at a time: the line that starts at pos, and pos moved to
// the next one; false at the end of the text.
bool NextTextLine(std::string_view text, size_t& pos, std::string_view& line);
