/*
 * Translates actions in a foreign binary, text or event form into the platform's text by way of a
 * library loaded on first use. Each conversion first makes sure the library is bound, has it
 * create a handle from the input, and closes that handle again before the result is handed back.
 * Binary images and events are stored as text by the library and then converted, while text input
 * is only checked by it. One process-wide wrapper holds the bound calls, and a small adapter
 * offers it to the action model once installed.
 */
#include "platform/actions/foreign/mrv_actions_wrapper.h"

#include <algorithm>

#include <sys/stat.h>

#include <climits>

#include "compat/library_loader.h"
#include "framework/base/debug_out_settings.h"
#include "platform/actions/foreign/recording_text.h"
#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/foreign_forms.h"

namespace MrvPLC {

namespace {

// The first buffer of a handle's text: 2048 bytes.
constexpr int32_t kFirstTextRoom = 1024;

constexpr const char* kStoreException = "#### MrvActionsWrapper >>>> Exception _MirraneAct_StoreToTextBuffer >>>> ";
constexpr const char* kCreateError = "#### MrvActionsWrapper >>>> Error FMrvAct_CreateFromBinBuffer >>>> ";
constexpr const char* kEventError = "#### MrvActionsWrapper >>>> Error FStoreMrvEventDataRecordToTextBuffer >>>> ";

// Testing for the file first means that an absent library does not use up load attempts; it can be
// added later and still be picked up.
bool LibraryFilePresent() {
  if (compat::LibraryFolder().empty()) return false;
  struct stat status {};
  return stat(compat::LibraryPath(kMrvActionsFile).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A larger size is cut to INT32_MAX, so the library is told of fewer bytes than there are, never
// more.
int32_t Int32Size(size_t size) { return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size); }

}  // namespace

MrvActionsWrapper& MrvActionsWrapper::Instance() {
  static MrvActionsWrapper wrapper;
  return wrapper;
}

// With the calls supplied, the wrapper is usable at once and EnsureLoaded never goes looking for
// the library.
MrvActionsWrapper::MrvActionsWrapper(const TMrvActionsCalls& calls) : calls_(calls) { usable_.store(true); }

MrvActionsWrapper::~MrvActionsWrapper() {
  usable_.store(false);
  failed_loads_.store(0);
}

bool MrvActionsWrapper::Bind() {
  // Binding goes into a local table, so calls_ is replaced only when every symbol was found and
  // never holds a partial set.
  TMrvActionsCalls calls;
  if (!compat::BindSymbol(module_, "MrvAct_CreateFromBinBuffer", calls.CreateFromBinBuffer) ||
      !compat::BindSymbol(module_, "MrvAct_StoreToTextBufferW", calls.StoreToTextBufferW) ||
      !compat::BindSymbol(module_, "MrvAct_CreateFromTextBufferW", calls.CreateFromTextBufferW) ||
      !compat::BindSymbol(module_, "MrvAct_CloseHandle", calls.CloseHandle) ||
      !compat::BindSymbol(module_, "MrvAct_RestoreActionFromEventData", calls.RestoreActionFromEventData)) {
    return false;
  }
  calls_ = calls;
  return true;
}

bool MrvActionsWrapper::EnsureLoaded() {
  // This reads without the lock. It works because usable_ is set only after Bind has filled
  // calls_, so a thread that sees true also sees the whole table.
  if (usable_.load()) return true;
  if (!LibraryFilePresent()) return false;
  std::lock_guard<std::mutex> hold(lock_);
  // Tested again under the lock, as another thread may have finished loading meanwhile. Only
  // failed loads count towards the limit, not failed binds.
  if (!usable_.load() && failed_loads_.load() < kMrvActionsLoadAttempts) {
    if (module_ == nullptr) {
      module_ = compat::LoadLibrary(kMrvActionsFile);
      if (module_ == nullptr) failed_loads_.fetch_add(1);
    }
    // A missing call leaves the module loaded; the next use binds again.
    if (module_ != nullptr && Bind()) usable_.store(true);
  }
  return usable_.load();
}

std::u16string MrvActionsWrapper::TextOf(MRVACTIONHANDLE handle) {
  try {
    char16_t first[kFirstTextRoom] = {};
    int32_t length = 0;
    if (calls_.StoreToTextBufferW(handle, first, kFirstTextRoom, 0, 0, &length)) {
      if (length < 0 || length > kFirstTextRoom) return {};
      return std::u16string(first, static_cast<size_t>(length));
    }
    length = 0;
    // The text did not fit, so a call without a buffer asks for its length. For 3000 characters,
    // 3001 are then allocated and offered, leaving room for the terminating zero.
    calls_.StoreToTextBufferW(handle, nullptr, 0, 0, 0, &length);
    // No buffer is sized from a length that cannot be a text's.
    if (length <= 0 || length > kMrvActionsLongestText) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    int32_t written = 0;
    calls_.StoreToTextBufferW(handle, text.data(), length + 1, 0, 0, &written);
    if (written <= 0 || written > length) return {};
    // A text ends at its terminating zero, whatever length is reported.
    text.resize(std::min(static_cast<size_t>(written), text.find(u'\0')));
    return text;
  } catch (...) {
    Zantor::OutputDebugText(kStoreException);
    return {};
  }
}

bool MrvActionsWrapper::Converted(MRVACTIONHANDLE handle, std::u16string& platform_text) {
  const std::u16string text = TextOf(handle);
  // TextOf catches whatever is thrown inside it, so the handle is closed even when storing fails.
  // The handle must not be used after this call.
  calls_.CloseHandle(handle);
  platform_text = text.empty() ? text : PlxPLC::PlatformTextOfRecordingText(text);
  return !platform_text.empty();
}

bool MrvActionsWrapper::ForeignImageToText(const uint8_t* image, size_t size, int32_t message_class,
                                           std::u16string& text) {
  if (!EnsureLoaded() || image == nullptr || size == 0) return false;
  try {
    MRVACTIONHANDLE handle = calls_.CreateFromBinBuffer(image, Int32Size(size), message_class, nullptr);
    return handle != nullptr && Converted(handle, text);
  } catch (...) {
    Zantor::OutputDebugText(kCreateError);
    return false;
  }
}

bool MrvActionsWrapper::ForeignTextToText(std::u16string_view text, std::u16string& platform_text) {
  if (!EnsureLoaded() || text.empty() || text.size() >= INT32_MAX) return false;
  try {
    int32_t used = 0;
    MRVACTIONHANDLE handle =
        calls_.CreateFromTextBufferW(text.data(), static_cast<int32_t>(text.size()), 1, 0, &used);
    // The handle only shows that the library accepts the text. It is closed unused, and the
    // conversion works on the caller's own text.
    if (handle == nullptr) {
      platform_text.clear();
      return false;
    }
    calls_.CloseHandle(handle);
    platform_text = PlxPLC::PlatformTextOfRecordingText(text);
    return !platform_text.empty();
  } catch (...) {
    Zantor::OutputDebugText(kCreateError);
    return false;
  }
}

bool MrvActionsWrapper::ForeignEventToText(const TPlxEventData& record, std::u16string& platform_text) {
  if (!EnsureLoaded() || record.Binary == nullptr || record.BinarySize <= 0) return false;
  try {
    MrvEventDataRecord event{};
    event.size = MRVACT_EVENT_DATA_RECORD_SIZE;
    event.action_code = record.ActionCode;
    event.action_size = record.BinarySize;
    // The record's bytes are lent, not copied here, so they must stay valid during the restore
    // call.
    event.action = record.Binary;
    MRVACTIONHANDLE handle = calls_.RestoreActionFromEventData(&event);
    return handle != nullptr && Converted(handle, platform_text);
  } catch (...) {
    Zantor::OutputDebugText(kEventError);
    return false;
  }
}

namespace {

// The action model's seam, answered by the process's wrapper.
class TMrvForeignForms final : public PlxPLC::TPlxForeignForms {
 public:
  bool ImageToText(const uint8_t* image, size_t size, int32_t message_class, std::u16string& text) override {
    return MrvActionsWrapper::Instance().ForeignImageToText(image, size, message_class, text);
  }
  bool TextToText(std::u16string_view text, std::u16string& platform_text) override {
    return MrvActionsWrapper::Instance().ForeignTextToText(text, platform_text);
  }
  bool EventToText(const TPlxEventData& record, std::u16string& platform_text) override {
    return MrvActionsWrapper::Instance().ForeignEventToText(record, platform_text);
  }
};

}  // namespace

void InstallMrvActionsWrapper() {
  // Static, because SetForeignForms is given its address and the object must outlive this
  // function. Installing does not load the library; the first conversion does.
  static TMrvForeignForms forms;
  PlxPLC::SetForeignForms(&forms);
}

void RemoveMrvActionsWrapper() { PlxPLC::SetForeignForms(nullptr); }

}  // namespace MrvPLC
