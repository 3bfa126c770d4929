// TIOStorage: the section and key store of one transfer of the settings, with
// the registry copy (TRegStorage, reg_storage.h) and the text-table file
// (TFileStorage, file_storage.h) as its back ends.
//
// Every operation answers 0 on success, -1 at the end of a section
// (ReadNextKey only), or an error code: the Windows number of the failed
// call's error (2 file not found, 5 access denied, ...; see TransferErrorCode).
#pragma once

#include <string>
#include <vector>

namespace tavitext {

// The code of an errno value: its Windows number where there is one, else the
// errno value itself; 2 for 0.
int TransferErrorCode(int err);
// Invalid data: a stored value the settings cannot take.
inline constexpr int kErrorInvalidData = 13;
// A file larger than its reader takes.
inline constexpr int kErrorFileTooLarge = 223;

class TIOStorage {
 public:
  TIOStorage(bool readMode, std::string name) : Name(std::move(name)), ReadMode(readMode) {}
  virtual ~TIOStorage() = default;
  TIOStorage(const TIOStorage&) = delete;
  TIOStorage& operator=(const TIOStorage&) = delete;

  // In the base class each throws std::logic_error "Incorrect call to abstract method".
  virtual int BeginWriteSection(const std::string& section);
  virtual int EndSection();
  virtual int WriteKey(const std::string& key, const std::string& value);
  virtual int BeginReadSection(const std::string& section);
  // The next pair of the section; -1 at its end.
  virtual int ReadNextKey(std::string& key, std::string& value);

  // 0, or the code of a storage that could not be opened (its file); nothing
  // of a transfer runs then.
  virtual int OpenResult() const { return 0; }
  // What the user is told besides the code when the storage was refused:
  // "The file is larger than 4 MB.", ...; empty when the code says it all.
  virtual std::string OpenRefusal() const { return {}; }
  // The same of an operation that failed later: the file and the cause.
  virtual std::string FailureText() const { return {}; }
  // Ends the transfer: what is still buffered is written and the storage closed.
  virtual int Close() { return 0; }
  // Ends a transfer that failed or was cancelled; what a save wrote before
  // stays unless the storage holds back all or nothing (the file).
  virtual void Abandon() { Close(); }

  std::string Name;
  std::vector<std::string> Names;  // read mode: the section's value names, or the file's lines
  const bool ReadMode;
  size_t ReadIndex = 0;
};

}  // namespace tavitext
