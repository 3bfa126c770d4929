// TIOModule: one whole transfer of the settings between the document and a
// storage, section by section in a fixed order, with progress and cancel.
//
// Save and Load answer 0, 1 when the user cancelled, or an error code (see
// io_storage.h). A load ends at the first failure; what it read before stays,
// unless the load is whole or nothing. A save that fails or is cancelled ends
// its storage with Abandon.
#pragma once

#include <memory>
#include <string>

#include "tools/tavitext/io_storage.h"
#include "tools/tavitext/text_table_document.h"

namespace tavitext {

// What shows a transfer's progress (the progress dialog).
class ITransferProgress {
 public:
  virtual ~ITransferProgress() = default;
  virtual void SetRange(int minimum, int maximum, int position) = 0;
  // Moves the bar on, lets pending input run and answers whether the transfer
  // goes on (false once the user cancelled).
  virtual bool Advance(int amount) = 0;
  virtual void ShowStep(const std::string& text) = 0;
};

class TIOModule {
 public:
  explicit TIOModule(TTextTableDocument& document) : m_document(&document) {}

  std::string FileName;
  bool UseRegistry = false;
  // A load changes the document only when all of it succeeds (an import): it
  // runs on a scratch copy of the settings first, and again on the document
  // only when nothing failed and nobody cancelled.
  bool WholeOrNothing = false;
  int ProgressStep = 1;
  // Shows the progress; none: the transfer runs without.
  ITransferProgress* Progress = nullptr;
  // The last transfer's storage did not open: nothing was read or written.
  bool StorageRefused = false;
  // What the user is told of a failed transfer besides its code: the storage's
  // refusal (TIOStorage::OpenRefusal) or failure, or what the settings could
  // not take ("The section [Macro Text] is missing.", ...).
  std::string LastRefusal;

  // Against the registry when UseRegistry is set, else the file FileName.
  int Save();
  int Load();
  // Against the storage given.
  int Save(TIOStorage& storage);
  int Load(TIOStorage& storage);

  // The storage of the running transfer; none between transfers.
  TIOStorage* Storage() const { return m_storage; }
  // The total of the bar: 2 x InputSize + OutputSize + 12, 1 when that is 0.
  int ProgressTotal() const { return m_total; }

  void InitProgress();
  void AdvanceProgress(int amount, bool& goOn);
  void ShowStep(const std::string& text);

  int WriteOptions();
  int WriteTable(int tableKind);
  int WritePositions();
  // A size outside 1..4096 inputs or 1..1024 outputs answers 13 and nothing
  // of the document changes.
  int ReadOptions();
  int ReadTable(int tableKind);
  int ReadPositions();

 private:
  std::unique_ptr<TIOStorage> CreateStorage(bool readMode) const;
  // The steps of one transfer; `end`: the storage is closed after them.
  int RunSteps(bool load, bool end = true);
  // Fails a load step with invalid data; `why` is told to the user.
  int Invalid(std::string why);

  TTextTableDocument* m_document;
  std::string m_why;
  TIOStorage* m_storage = nullptr;
  int m_total = 1;
};

// The text of a number as the settings store it; none when it is no decimal
// integer (an optional sign and digits, within 32 bits).
bool ParseDecimal(const std::string& text, int* value);
// The key of an entry number: 4 digits with leading zeros (more when needed).
std::string EntryKey(int number);

}  // namespace tavitext
