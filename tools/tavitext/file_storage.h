// TFileStorage: the text-table file. Lines end with CR LF; a section is an
// empty line, "[" section "]" and one line key "=" value per pair. The file is
// UTF-8; one whose bytes are no UTF-8 is read as Windows-1252.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/tavitext/io_storage.h"

namespace tavitext {

class TFileStorage : public TIOStorage {
 public:
  // Read mode loads every line of the file; write mode creates the file or
  // empties an existing one. OpenResult tells whether that worked.
  TFileStorage(bool readMode, std::string fileName);
  ~TFileStorage() override;

  // A reader of the file's bytes, as the constructor reads them.
  static std::unique_ptr<TFileStorage> FromBytes(std::string_view bytes);

  int BeginWriteSection(const std::string& section) override;
  int EndSection() override { return 0; }
  int WriteKey(const std::string& key, const std::string& value) override;
  int BeginReadSection(const std::string& section) override;
  int ReadNextKey(std::string& key, std::string& value) override;
  int OpenResult() const override { return m_openResult; }
  // Write mode: writes what is still buffered and closes the file; 0 or the code.
  int Close() override;

 private:
  struct TFromBytes {};
  TFileStorage(TFromBytes, std::string_view bytes);
  void LoadLines(std::string_view bytes);
  int Append(std::string_view text);
  int Flush();

  int m_fd = -1;
  int m_openResult = 0;
  std::string m_buffer;
};

}  // namespace tavitext
