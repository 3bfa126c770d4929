#pragma once

#include <cstdint>
#include <string>

#include "framework/base/debug_out_settings.h"
#include "framework/base/debug_out_streamer.h"
#include "framework/base/reference.h"

// One debug line: made with a source, a level and an output mask, filled with
// <<, sent to the process-wide streamer when flushed or destroyed. A line the
// settings filter out collects nothing.

namespace Zantor {

// The banner older deliverables send on the static path.
inline constexpr const char* kStaticOutputOverride = "#### STATIC OUTPUT - DEFAULT DESTINATION OVERRIDE #####";

class DebugOut : public ReferenceBaseClass<> {
 public:
  explicit DebugOut(const char* source);  // DEBUG, the active outputs
  DebugOut(const char* source, DebugOutLevel level, int32_t mask = kOutputActive);
  // Flushes; a failing flush is reported on standard error and dropped.
  ~DebugOut() override;

  // The filter decision of the process-wide settings (every line passes without them).
  static bool IsEnabled(const char* source, DebugOutLevel level);
  // Whether a line of this source and level would be written now (the
  // streamer is active and the settings pass it): a caller can leave the
  // text of a line that would not be unmade.
  static bool WouldWrite(const char* source, DebugOutLevel level);
  // True once the library has finished loading (settings read).
  static bool LibraryLoaded();

  DebugOut& operator<<(const char* text);
  DebugOut& operator<<(const char16_t* text);
  DebugOut& operator<<(const std::string& text);
  DebugOut& operator<<(const std::u16string& text);
  DebugOut& operator<<(int32_t value);
  DebugOut& operator<<(uint32_t value);
  DebugOut& operator<<(const void* pointer);  // 16 upper-case hexadecimal digits

  // Sends what was collected since the last flush as one line.
  void Flush();

  const std::u16string& Text() const { return text_; }

 private:
  bool Collecting() const;
  void Append(std::u16string_view text);

  DebugOutStreamer* streamer_;
  uint32_t thread_id_;
  const char* source_;
  DebugOutLevel level_;
  int32_t mask_;
  std::u16string text_;
  bool enabled_ = true;
};

}  // namespace Zantor
