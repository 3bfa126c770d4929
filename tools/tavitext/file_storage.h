// TFileStorage: the text-table file. Lines end with CR LF; a section is an
// empty line, "[" section "]" and one line key "=" value per pair. The file is
// UTF-8 (UTF-16 with its byte-order mark is read too); one whose bytes are no
// UTF-8 is read as Windows-1252, unless it is UTF-8 by its mark or by other
// characters of it. A file larger than kTextTableFileMaxBytes, broken UTF-16
// or UTF-8 or a line with a NUL is refused before anything is read from it. A
// file is written whole or not at all.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/tavitext/io_storage.h"

namespace compat {
class ReplacingFile;
}

namespace tavitext {

// The largest text-table file read: some 50 times what 4096 inputs fill.
inline constexpr size_t kTextTableFileMaxBytes = size_t{4} << 20;

class TFileStorage : public TIOStorage {
 public:
  // Read mode loads every line of the file; write mode begins a file that
  // replaces the named one at Close. OpenResult tells whether that worked.
  TFileStorage(bool readMode, std::string fileName);
  // A file still being written is dropped.
  ~TFileStorage() override;

  // A reader of the file's bytes, as the constructor reads a file of at most `limit` bytes.
  static std::unique_ptr<TFileStorage> FromBytes(std::string_view bytes, size_t limit = kTextTableFileMaxBytes);

  int BeginWriteSection(const std::string& section) override;
  int EndSection() override { return 0; }
  int WriteKey(const std::string& key, const std::string& value) override;
  int BeginReadSection(const std::string& section) override;
  int ReadNextKey(std::string& key, std::string& value) override;
  int OpenResult() const override { return m_openResult; }
  std::string OpenRefusal() const override { return m_refusal; }
  std::string FailureText() const override { return m_failure; }
  // Write mode: writes what is still buffered and puts the file in place of
  // the named one; 0 or the code (the named file then stays as it was).
  int Close() override;
  void Abandon() override;

 private:
  struct TFromBytes {};
  TFileStorage(TFromBytes, std::string_view bytes, size_t limit);
  void LoadLines(std::string_view bytes);
  void Refuse(int code, std::string why);
  int Append(std::string_view text);
  int Flush();
  // The code of a failed write; the first one's file and cause are kept.
  int Failed(int err);

  std::unique_ptr<compat::ReplacingFile> m_file;
  int m_openResult = 0;
  std::string m_refusal;
  std::string m_failure;
  std::string m_buffer;
};

}  // namespace tavitext
