#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/date_time.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/reference.h"

// The process-wide fan-out of debug lines to the console, the debugger
// (standard error), a file and the event log, with an in-memory history.

namespace Zantor {

// Output types (bits of an output mask).
inline constexpr int32_t kOutputConsole = 1;
inline constexpr int32_t kOutputDebugWindow = 2;
inline constexpr int32_t kOutputFile = 4;
inline constexpr int32_t kOutputUnused = 8;  // asking for it creates nothing
inline constexpr int32_t kOutputEventLog = 16;
inline constexpr int32_t kOutputActive = 0x20;  // in a line's mask: the active outputs

inline constexpr size_t kConsoleClipSize = 65536;

struct DebugLineRecord {
  uint32_t thread_id = 0;
  const char* source = nullptr;
  DebugOutLevel level = kDebugOutDebug;
};

// "LEVEL [source,tid] text" CR LF.
std::u16string FormatDebugLine(const DebugLineRecord& record, std::u16string_view text);
// The same line in UTF-8, appended to `out`.
void AppendDebugLineUtf8(const DebugLineRecord& record, std::u16string_view text, std::string& out);

class IDebugOutStreamerObject : public ReferenceBaseClass<> {
 public:
  virtual void Write(const DebugLineRecord& record, const std::u16string& text) = 0;
  virtual void Flush() = 0;
  virtual bool SetFile(const std::u16string& /*name*/) { return false; }
};

// Standard output, ERROR lines to standard error; colours on a terminal. The
// lines are written by the module's LineWriter, in order.
class ConsoleOutputStreamer : public IDebugOutStreamerObject {
 public:
  ConsoleOutputStreamer();
  // Lines still queued are written first.
  ~ConsoleOutputStreamer() override;
  void Write(const DebugLineRecord& record, const std::u16string& text) override;
  void Flush() override;

 private:
  int output_;
  int error_;
};

// The debugger output (standard error, through the module's LineWriter) with
// the settings' source prefix.
class DebugWindowOutputStreamer : public IDebugOutStreamerObject {
 public:
  DebugWindowOutputStreamer();
  ~DebugWindowOutputStreamer() override;
  void Write(const DebugLineRecord& record, const std::u16string& text) override;
  void Flush() override {}

 private:
  std::u16string prefix_;
  std::string prefix_utf8_;
};

// Appends a three-line record per line to the file named by SetFile.
class FileOutputStreamer : public IDebugOutStreamerObject {
 public:
  FileOutputStreamer() = default;
  ~FileOutputStreamer() override;
  void Write(const DebugLineRecord& record, const std::u16string& text) override;
  // Raises SystemException when the data cannot be written.
  void Flush() override;
  bool SetFile(const std::u16string& name) override;

  static std::string FormatRecord(const DebugLineRecord& record, const std::u16string& text);

 private:
  void Close();
  FILE* file_ = nullptr;
};

class EventlogOutputStreamer : public IDebugOutStreamerObject {
 public:
  void Write(const DebugLineRecord& record, const std::u16string& text) override;
  void Flush() override {}
};

class OutputHistoryStreamer : public IDebugOutStreamerObject {
 public:
  struct HistoryEntry {
    DebugOutLevel level;
    std::u16string source;
    std::u16string text;
    uint32_t thread_id;
    TZantorDateTime time;
  };
  static constexpr int32_t kEntryLimit = 1024;

  OutputHistoryStreamer() : lock_(1000) {}
  void Write(const DebugLineRecord& record, const std::u16string& text) override;
  void Flush() override {}

  // The newest kEntryLimit - 1 lines, oldest first.
  std::vector<HistoryEntry> Entries();
  int32_t Count();

 private:
  CriticalSection lock_;
  // A ring: once full, `next_` is the oldest entry and the next to be overwritten.
  std::vector<HistoryEntry> entries_;
  size_t next_ = 0;
  // The wide forms of the sources lines came from, the most recent first.
  struct Source {
    std::string name;
    std::u16string wide;
  };
  static constexpr size_t kSourcesKept = 8;
  std::vector<Source> sources_;
  const std::u16string& WideSource(std::string_view source);
  int32_t count_ = 0;
};

class IDebugOutStreamerProperties : public virtual VirtualReferenceCountBaseClass {
 public:
  virtual bool IsActive() = 0;
  virtual bool SetOutputFile(const std::u16string& name) = 0;
  virtual int32_t SetOutputTypes(int32_t mask, int32_t mode) = 0;
};

class DebugOutStreamer : public IDebugOutStreamerProperties,
                         public IGlobalObjectInterface,
                         public ReferenceBaseClass<> {
 public:
  static constexpr int32_t kSetTypes = 0;
  static constexpr int32_t kRemoveTypes = 1;
  static constexpr int32_t kAddTypes = 2;

  DebugOutStreamer();
  ~DebugOutStreamer() override;

  // The process-wide instance, made on first use; not an added reference.
  static DebugOutStreamer* Instance();
  // Publishes a new instance (a reference is added; the previous one released).
  static void SetInstance(DebugOutStreamer* streamer);
  // At process exit: waits until only the process-wide reference is left, then releases it.
  static void ReleaseAtExit();
  static void ReleaseInstance();

  bool IsActive() override { return active_ == 1; }
  bool SetOutputFile(const std::u16string& name) override;
  // Mode 0 sets exactly these types, 1 removes them, 2 adds them; returns the active mask.
  int32_t SetOutputTypes(int32_t mask, int32_t mode) override;
  int32_t ActiveMask();

  // The streamer of a type: none when the map is empty and `create` is false,
  // else the existing one or a new one (types without a streamer give none).
  ReferencePointer<IDebugOutStreamerObject> GetStreamer(int32_t type, bool create);
  // The types that have a streamer now.
  std::vector<int32_t> StreamerTypes();
  OutputHistoryStreamer& History() { return *history_; }

  // Used by DebugOut with the lock held.
  int32_t ActiveMaskHeld() const { return active_mask_; }
  void Write(const DebugLineRecord& record, int32_t mask, const std::u16string& text);
  void Flush(int32_t mask);
  CriticalSection& Lock() { return lock_; }

  // Both bases count; one count serves.
  int32_t AddReference() override { return ReferenceBaseClass<>::AddReference(); }
  int32_t ReleaseReference() override { return ReferenceBaseClass<>::ReleaseReference(); }
  void FinalRelease() override { ReferenceBaseClass<>::FinalRelease(); }
  std::string AsText() const override { return ReferenceBaseClass<>::AsText(); }
  void OnFinalRelease() override {}
  int32_t ReferenceCount() const override { return ReferenceBaseClass<>::ReferenceCount(); }

 private:
  static constexpr int32_t kKnownTypes[] = {kOutputConsole, kOutputDebugWindow, kOutputFile, kOutputUnused,
                                            kOutputEventLog};
  static constexpr size_t kTypeCount = sizeof(kKnownTypes) / sizeof(kKnownTypes[0]);
  // With the lock held, after the map changed: the table follows it.
  void RefreshTable();
  void RemoveStreamer(int32_t type);
  // With the lock held: the streamer of the known type at `index`, as GetStreamer without create gives it.
  IDebugOutStreamerObject* StreamerAt(size_t index);

  std::map<int32_t, ReferencePointer<IDebugOutStreamerObject>> streamers_;
  // The map's streamers by known type, under the lock: lines find theirs without a look-up or a reference.
  IDebugOutStreamerObject* table_[kTypeCount] = {};
  int32_t active_mask_ = 0;
  int32_t active_ = 1;
  CriticalSection lock_;
  ReferencePointer<OutputHistoryStreamer> history_;
};

}  // namespace Zantor
