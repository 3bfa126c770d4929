#include "tools/tavitext/io_module.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tools/tavitext/file_storage.h"
#include "tools/tavitext/reg_storage.h"
#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

namespace {

// The step texts of the six tables, by table kind.
constexpr uint32_t kTableSteps[kTableKinds] = {
    TaviTextText::StepInputTexts, TaviTextText::StepAlarmTexts,  TaviTextText::StepOutputTexts,
    TaviTextText::StepMacros,     TaviTextText::StepInputGroups, TaviTextText::StepOutputGroups,
};

constexpr std::string_view kHorizontalNames[3] = {"left", "center", "right"};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string PositionKey(int entry, int combination, std::string_view field) {
  std::string key(kPositionEntryNames[static_cast<size_t>(entry)]);
  key += ' ';
  key += kCombinationNames[static_cast<size_t>(combination)];
  key += ' ';
  key += field;
  return key;
}

// The four option texts, by key in lower case.
struct TOptionText {
  std::string_view Key;
  std::string TTextTableDocument::*Field;
};
constexpr TOptionText kOptionTexts[] = {
    {"date", &TTextTableDocument::DateText},
    {"time", &TTextTableDocument::TimeText},
    {"video loss", &TTextTableDocument::VideoLossText},
    {"sync test", &TTextTableDocument::SyncTestText},
};

std::string MissingSection(std::string_view section) {
  return "The section [" + std::string(section) + "] is missing.";
}

// "[Input Text] 0002=no#", a pair as the file holds it.
std::string PairText(std::string_view section, const std::string& key, const std::string& value) {
  return "[" + std::string(section) + "] " + key + "=" + value;
}

}  // namespace

bool ParseDecimal(const std::string& text, int* value) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
  *value = static_cast<int>(number);
  return true;
}

std::string EntryKey(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

std::unique_ptr<TIOStorage> TIOModule::CreateStorage(bool readMode) const {
  if (UseRegistry) return std::make_unique<TRegStorage>(readMode, FileName);
  return std::make_unique<TFileStorage>(readMode, FileName);
}

int TIOModule::Save() {
  const std::unique_ptr<TIOStorage> storage = CreateStorage(false);
  return Save(*storage);
}

int TIOModule::Load() {
  const std::unique_ptr<TIOStorage> storage = CreateStorage(true);
  return Load(*storage);
}

int TIOModule::Save(TIOStorage& storage) {
  m_storage = &storage;
  return RunSteps(false);
}

int TIOModule::Load(TIOStorage& storage) {
  m_storage = &storage;
  if (!WholeOrNothing) return RunSteps(true);
  // The scratch settings start as the document's, so the steps meet what they would meet there.
  TTextTableDocument scratch;
  scratch.InputSize = m_document->InputSize;
  scratch.OutputSize = m_document->OutputSize;
  for (const TOptionText& option : kOptionTexts) scratch.*option.Field = m_document->*option.Field;
  struct TRestore {
    TIOModule& Module;
    TTextTableDocument* Document;
    ITransferProgress* Progress;
    ~TRestore() {
      Module.m_document = Document;
      Module.Progress = Progress;
    }
  } restore{*this, m_document, Progress};
  m_document = &scratch;
  const int tried = RunSteps(true, false);
  m_document = restore.Document;
  if (tried != 0) return tried;
  // The same steps over the same storage succeed again; nobody cancels them.
  Progress = nullptr;
  m_storage = &storage;
  return RunSteps(true);
}

int TIOModule::Invalid(std::string why) {
  m_why = std::move(why);
  return kErrorInvalidData;
}

int TIOModule::RunSteps(bool load, bool end) {
  // The storage belongs to this transfer only, however it ends.
  struct TRelease {
    TIOStorage*& Storage;
    ~TRelease() { Storage = nullptr; }
  } release{m_storage};
  InitProgress();
  m_why.clear();
  int result = m_storage->OpenResult();
  LastRefusal = result != 0 ? m_storage->OpenRefusal() : std::string();
  StorageRefused = result != 0;
  if (result == 0) result = load ? ReadOptions() : WriteOptions();
  for (int kind = 0; kind < kTableKinds; ++kind) {
    ShowStep(TaviTextString(kTableSteps[kind]));
    if (result == 0) result = load ? ReadTable(kind) : WriteTable(kind);
  }
  if (load) {
    if (result == 0) {
      result = ReadPositions();
      m_document->PositionsChanged();
    }
  } else {
    ShowStep(TaviTextString(TaviTextText::StepPositions));
    if (result == 0) result = WritePositions();
  }
  if (result != 0)
    m_storage->Abandon();
  else if (end)
    result = m_storage->Close();
  if (result != 0 && result != 1 && !StorageRefused)
    LastRefusal = !m_why.empty() ? m_why : m_storage->FailureText();
  return result;
}

void TIOModule::InitProgress() {
  m_total = 2 * m_document->InputSize + m_document->OutputSize + 12;
  if (m_total == 0) m_total = 1;
  ProgressStep = m_total >= 50 ? m_total / 30 : 1;
  if (Progress) Progress->SetRange(1, m_total, 1);
}

void TIOModule::AdvanceProgress(int amount, bool& goOn) {
  if (Progress && !Progress->Advance(amount)) goOn = false;
}

void TIOModule::ShowStep(const std::string& text) {
  if (Progress) Progress->ShowStep(text);
}

int TIOModule::WriteOptions() {
  TIOStorage& storage = *m_storage;
  int result = storage.BeginWriteSection(std::string(kSectionOptions));
  const std::pair<const char*, std::string> pairs[] = {
      {"Input Size", std::to_string(m_document->InputSize)},
      {"Output Size", std::to_string(m_document->OutputSize)},
      {"Date", m_document->DateText},
      {"Time", m_document->TimeText},
      {"Video Loss", m_document->VideoLossText},
      {"Sync Test", m_document->SyncTestText},
  };
  for (const auto& [key, value] : pairs)
    if (result == 0) result = storage.WriteKey(key, value);
  const int ended = storage.EndSection();
  return result != 0 ? result : ended;
}

int TIOModule::WriteTable(int tableKind) {
  TIOStorage& storage = *m_storage;
  const TTableList& list = m_document->List(tableKind);
  int result = storage.BeginWriteSection(std::string(TableSection(tableKind)));
  bool goOn = true;
  for (int place = 0; place < list.Count() && goOn && result == 0; ++place) {
    const TTableEntry& entry = list.Entry(place);
    if (entry.Group) {
      if (entry.Group->SecondGroup) result = storage.WriteKey(EntryKey(place + 1), "2");
    } else if (entry.Text && !entry.Text->Text().empty()) {
      result = storage.WriteKey(EntryKey(entry.Text->Number), entry.Text->Text());
    }
    if (place % ProgressStep == 0) AdvanceProgress(ProgressStep, goOn);
  }
  const int ended = storage.EndSection();
  if (result == 0) result = ended;
  if (!goOn && result == 0) result = 1;
  return result;
}

int TIOModule::WritePositions() {
  TIOStorage& storage = *m_storage;
  int result = storage.BeginWriteSection(std::string(kSectionPositions));
  const auto& positions = m_document->Positions();
  for (int entry = 0; entry < kPositionKinds; ++entry) {
    for (int combination = 0; combination < kGroupCombinations; ++combination) {
      if (result != 0) return result;
      const TTextPosition& position = positions[static_cast<size_t>(entry)].Entry.Position(combination);
      result = storage.WriteKey(PositionKey(entry, combination, "Active"), position.Active ? "true" : "false");
      if (result == 0)
        result = storage.WriteKey(PositionKey(entry, combination, "LineNo"), std::to_string(position.LineNo));
      if (result == 0)
        result = storage.WriteKey(PositionKey(entry, combination, "VerticalAlign"),
                                  position.VerticalAlign == 1 ? "bottom" : "top");
      if (result == 0) {
        const size_t horizontal = position.HorizontalAlign <= 2 ? position.HorizontalAlign : 2;
        result = storage.WriteKey(PositionKey(entry, combination, "HorizontalAlign"),
                                  std::string(kHorizontalNames[horizontal]));
      }
    }
  }
  return result;
}

int TIOModule::ReadOptions() {
  TIOStorage& storage = *m_storage;
  int result = storage.BeginReadSection(std::string(kSectionOptions));
  if (result != 0) {
    m_why = MissingSection(kSectionOptions);
    return result;
  }
  int inputSize = m_document->InputSize;
  int outputSize = m_document->OutputSize;
  std::string texts[std::size(kOptionTexts)];
  for (size_t i = 0; i < std::size(kOptionTexts); ++i) texts[i] = m_document->*kOptionTexts[i].Field;
  std::string key, value;
  while ((result = storage.ReadNextKey(key, value)) == 0) {
    const std::string lower = Lower(key);
    if (lower == "input size" || lower == "output size") {
      int size = 0;
      if (!ParseDecimal(value, &size)) size = kDefaultListSize;
      (lower == "input size" ? inputSize : outputSize) = size;
      continue;
    }
    for (size_t i = 0; i < std::size(kOptionTexts); ++i)
      if (lower == kOptionTexts[i].Key) texts[i] = value;
  }
  storage.EndSection();
  if (result != -1) return result;
  // Sizes beyond what the size dialog allows would build lists of any length.
  if (inputSize < 1 || inputSize > kMaxInputSize || outputSize < 1 || outputSize > kMaxOutputSize)
    return Invalid("The sizes " + std::to_string(inputSize) + " inputs and " + std::to_string(outputSize) +
                   " outputs are beyond 1 to " + std::to_string(kMaxInputSize) + " inputs and 1 to " +
                   std::to_string(kMaxOutputSize) + " outputs.");
  m_document->InputSize = inputSize;
  m_document->OutputSize = outputSize;
  for (size_t i = 0; i < std::size(kOptionTexts); ++i) m_document->*kOptionTexts[i].Field = std::move(texts[i]);
  return 0;
}

int TIOModule::ReadTable(int tableKind) {
  TIOStorage& storage = *m_storage;
  TTableList& list = m_document->List(tableKind);
  const int size = m_document->ListSize(tableKind);
  int result = storage.BeginReadSection(std::string(TableSection(tableKind)));
  if (result != 0) m_why = MissingSection(TableSection(tableKind));

  list.BeginUpdate();
  for (int place = 0; place < size && place < list.Count(); ++place) list.Reset(place);
  list.Resize(size);

  bool goOn = true;
  int reported = 0;
  std::string key, value;
  while (result == 0 && goOn) {
    result = storage.ReadNextKey(key, value);
    if (result != 0) break;
    int number = 0;
    const int place = ParseDecimal(key, &number) ? number - 1 : -1;
    if (place < 0 || place >= size) continue;
    TTableEntry& entry = list.Entry(place);
    if (entry.Group) {
      entry.Group->SecondGroup = true;
      entry.Cell = GroupCell(tableKind, true);
    } else if (entry.Text) {
      try {
        entry.Text->SetText(value);
      } catch (const std::invalid_argument& error) {
        result = Invalid(PairText(TableSection(tableKind), key, value) + ": " + error.what() + ".");
        break;
      }
      entry.Cell = entry.Text->Text();
    }
    if (place - reported >= ProgressStep) {
      AdvanceProgress(ProgressStep, goOn);
      reported += ProgressStep;
    }
  }
  list.EndUpdate();
  storage.EndSection();
  if (result == -1) result = 0;
  if (result == 0 && size > reported) AdvanceProgress(size - reported, goOn);
  if (!goOn && result == 0) result = 1;
  return result;
}

int TIOModule::ReadPositions() {
  TIOStorage& storage = *m_storage;
  int result = storage.BeginReadSection(std::string(kSectionPositions));
  if (result != 0) m_why = MissingSection(kSectionPositions);
  std::string key, value;
  auto& positions = m_document->Positions();
  for (int entry = 0; entry < kPositionKinds && result == 0; ++entry) {
    for (int combination = 0; combination < kGroupCombinations && result == 0; ++combination) {
      TTextPosition& position = positions[static_cast<size_t>(entry)].Entry.Position(combination);
      result = storage.ReadNextKey(key, value);
      if (result == 0) position.Active = Lower(value) == "true";
      if (result == 0) result = storage.ReadNextKey(key, value);
      if (result == 0) {
        int line = 0;
        if (!ParseDecimal(value, &line)) {
          result = Invalid(PairText(kSectionPositions, key, value) + ": the line number is no number.");
          break;
        }
        position.LineNo = line;
      }
      if (result == 0) result = storage.ReadNextKey(key, value);
      if (result == 0) position.VerticalAlign = Lower(value) == "top" ? 0 : 1;
      if (result == 0) result = storage.ReadNextKey(key, value);
      if (result == 0) {
        const std::string horizontal = Lower(value);
        position.HorizontalAlign = horizontal == "left" ? 0 : horizontal == "center" ? 1 : 2;
      }
    }
  }
  storage.EndSection();
  return result == -1 ? 0 : result;
}

}  // namespace tavitext
