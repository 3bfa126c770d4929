/*
 * Translates between one line of text and its fields and cuts a longer text into lines. Splitting
 * is a single forward scan that rejects no input, and joining quotes a field wherever that scan
 * could misread it. Joined fields therefore split back unchanged as long as the delimiter and the
 * quote differ. Nothing is kept between calls; a caller reading line by line holds the position
 * itself.
 */
#include "setup/logic/delimited_text.h"

std::vector<std::string> SplitDelimited(std::string_view line, const TDelimitedFormat& format) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  size_t i = 0;
  while (true) {
    std::string field;
    // A quote opens a quoted part only as the first character of a field; later in unquoted text
    // it is an ordinary character. With comma and double quote, "a""b"c, yields the two fields
    // a"bc and an empty one.
    if (i < line.size() && line[i] == format.Quote) {
      ++i;
      while (i < line.size()) {
        if (line[i] == format.Quote) {
          if (i + 1 < line.size() && line[i + 1] == format.Quote) {
            field += format.Quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
    }
    // Unquoted text, or what follows a closing quote, up to the delimiter.
    while (i < line.size() && line[i] != format.Delimiter) field += line[i++];
    fields.push_back(std::move(field));
    if (i >= line.size()) break;
    ++i;  // the delimiter: a field follows, empty at the end of the line
  }
  return fields;
}

namespace {

bool NeedsQuotes(std::string_view field, const TDelimitedFormat& format) {
  for (char c : field) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
    // negative there and count as blanks.
    if (c == format.Delimiter || c == format.Quote || static_cast<unsigned char>(c) <= ' ') return true;
  }
  return false;
}

}  // namespace

std::string JoinDelimited(const std::vector<std::string>& fields, const TDelimitedFormat& format) {
  // A single empty field is written quoted, so the line reads back as one field.
  if (fields.size() == 1 && fields[0].empty()) return std::string(2, format.Quote);
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += format.Delimiter;
    const std::string& field = fields[i];
    if (!NeedsQuotes(field, format)) {
      line += field;
      continue;
    }
    line += format.Quote;
    for (char c : field) {
      if (c == format.Quote) line += format.Quote;
      line += c;
    }
    line += format.Quote;
  }
  return line;
}

bool NextTextLine(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  size_t end = pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  line = text.substr(pos, end - pos);
  // Without a final break pos ends one past the size: "a" leaves pos at 2. The check at the top
  // uses >= for that reason, and the next call returns false.
  pos = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
  return true;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string_view line;
  for (size_t pos = 0; NextTextLine(text, pos, line);) lines.emplace_back(line);
  return lines;
}
