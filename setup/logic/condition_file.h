// TConditionFile: an XML file of special conditions as the import reads it,
// checked whole before anything is taken from it: at most a limit of bytes,
// UTF-8 or UTF-16 with its byte-order mark (converted), no NUL, not empty, and
// a well-formed document whose root is the condition list the engine reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TConditionFile {
 public:
  enum class TOutcome {
    Read,
    TooLarge,  // more bytes than the limit; nothing of it was read
    Refused,   // RefusalText says why
  };

  static TConditionFile FromFile(const std::string& path, size_t limit);
  // The same of bytes at hand (a file that size).
  static TConditionFile FromBytes(std::string_view bytes, size_t limit);

  TOutcome Outcome() const { return m_outcome; }
  // "The file is empty.", "Line 3 holds a NUL character.", ...
  const std::string& RefusalText() const { return m_refusal; }
  // The document in UTF-8, as the conditions store it.
  const std::string& Text() const { return m_text; }

 private:
  TConditionFile() = default;
  void Refuse(std::string why);
  // Takes the decoded text when the engine can read it.
  void Take(std::string text);

  TOutcome m_outcome = TOutcome::Read;
  std::string m_refusal;
  std::string m_text;
};
