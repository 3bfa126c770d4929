#include "framework/base/debug_out.h"

#include <unistd.h>

#include <atomic>
#include <exception>

#include "framework/base/deliverable.h"
#include "framework/base/text_convert.h"
#include "framework/base/text_format.h"
#include "framework/base/thread_local.h"

namespace Zantor {

namespace {

std::atomic<int32_t> g_loaded{0};

// Library load: the settings first, then the flag that ends the static path.
const bool g_library_loaded = [] {
  DebugOutSettings::Publish();
  g_loaded.exchange(1);
  return true;
}();

void StaticOutput(const std::u16string& text) {
  if (CurrentDeliverable().static_output == StaticOutputForm::kOverride) {
    const std::string banner = kStaticOutputOverride;
    const std::string bytes = WideToUtf8(text);
    const std::string both = banner + bytes;
    OutputDebugText(both);
    for (size_t at = 0; at < both.size();) {
      const ssize_t n = write(STDOUT_FILENO, both.data() + at, both.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    return;
  }
  OutputDebugText(u"STATOUT: " + text);
}

}  // namespace

DebugOut::DebugOut(const char* source) : DebugOut(source, kDebugOutDebug, kOutputActive) {}

DebugOut::DebugOut(const char* source, DebugOutLevel level, int32_t mask)
    : streamer_(DebugOutStreamer::Instance()),
      thread_id_(GetCurrentThreadId()),
      source_(source),
      level_(level),
      mask_(mask) {}

DebugOut::~DebugOut() {
  try {
    Flush();
  } catch (const std::exception& e) {
    OutputDebugText(std::string("DebugOut: flush failed: ") + e.what() + "\r\n");
  } catch (...) {
    OutputDebugText("DebugOut: flush failed\r\n");
  }
}

bool DebugOut::IsEnabled(const char* source, DebugOutLevel level) {
  const DebugOutSettings* settings = DebugOutSettings::Current();
  return settings == nullptr || settings->IsEnabled(source, level);
}

bool DebugOut::WouldWrite(const char* source, DebugOutLevel level) {
  return DebugOutStreamer::Instance()->IsActive() && IsEnabled(source, level);
}

bool DebugOut::LibraryLoaded() {
  return g_loaded.load(std::memory_order_acquire) == 1;
}

bool DebugOut::Collecting() const {
  return enabled_ && streamer_->IsActive() && IsEnabled(source_, level_);
}

void DebugOut::Append(std::u16string_view text) {
  if (Collecting()) text_ += text;
}

DebugOut& DebugOut::operator<<(const char* text) {
  if (text != nullptr && Collecting()) AppendAnsiAsWide(text, text_);
  return *this;
}

DebugOut& DebugOut::operator<<(const char16_t* text) {
  if (text != nullptr) Append(text);
  return *this;
}

DebugOut& DebugOut::operator<<(const std::string& text) {
  if (Collecting()) AppendAnsiAsWide(text, text_);
  return *this;
}

DebugOut& DebugOut::operator<<(const std::u16string& text) {
  Append(text);
  return *this;
}

DebugOut& DebugOut::operator<<(int32_t value) {
  if (Collecting()) text_ += Text::WideArgumentToString(value);
  return *this;
}

DebugOut& DebugOut::operator<<(uint32_t value) {
  if (Collecting()) text_ += Text::WideArgumentToString(value);
  return *this;
}

DebugOut& DebugOut::operator<<(const void* pointer) {
  if (Collecting()) text_ += Text::WideArgumentToString(pointer);
  return *this;
}

void DebugOut::Flush() {
  std::u16string text;
  text.swap(text_);
  if (!Collecting()) return;
  if (!LibraryLoaded()) {
    StaticOutput(text);
    return;
  }
  ScopedLock guard(streamer_->Lock());
  int32_t mask = mask_;
  if (mask & kOutputActive) mask = (mask & ~kOutputActive) | streamer_->ActiveMaskHeld();
  if (!text.empty()) streamer_->Write(DebugLineRecord{thread_id_, source_, level_}, mask, text);
  streamer_->Flush(mask);
}

}  // namespace Zantor
