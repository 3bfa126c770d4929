#include "textserver/gate_binding.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "compat/library_loader.h"
#include "framework/base/text_convert.h"

namespace travo {
namespace {

std::atomic<void*> g_target_user{nullptr};
std::atomic<ActionCallback> g_target_callback{nullptr};
std::atomic<HalcyraActionGateTravoWrapper*> g_wrapper{nullptr};

constexpr uint32_t kCompositeCheck = 0x200;
// A BSTR's length word ends right before its characters.
constexpr size_t kBstrHeaderUnits = 4;
constexpr size_t kKeptBstrUnits = 1 << 16;

}  // namespace

HalcyraActionGateTravoWrapper::HalcyraActionGateTravoWrapper(const void* address, const std::string& file_name) {
  module_ = compat::LoadLibraryBeside(address, file_name);
  if (module_ == nullptr) return;
  compat::BindSymbol(module_, "HalcyraActionGateTravo_Initialize", initialize_);
  compat::BindSymbol(module_, "HalcyraActionGateTravo_Deinitialize", deinitialize_);
  compat::BindSymbol(module_, "HalcyraActionGateTravo_Create", create_);
  compat::BindSymbol(module_, "halcyra_gate_takes_texts", takes_texts_);
  if (initialize_ != nullptr) initialize_(&GateActionCallback);
}

HalcyraActionGateTravoWrapper::~HalcyraActionGateTravoWrapper() {
  if (deinitialize_ != nullptr) deinitialize_();
  IHalcyraActionGateTravo* gate;
  {
    std::lock_guard<std::mutex> guard(lock_);
    gate = std::exchange(gate_, nullptr);
    has_gate_.store(false, std::memory_order_release);
  }
  if (gate != nullptr) gate->Release();
  compat::UnloadLibrary(module_);
}

void HalcyraActionGateTravoWrapper::Start() {
  if (module_ == nullptr || initialize_ == nullptr || deinitialize_ == nullptr || create_ == nullptr) return;
  // A repeated start creates a new gate: the reference to the earlier one goes.
  IHalcyraActionGateTravo* created = nullptr;
  create_(&created);
  IHalcyraActionGateTravo* old;
  {
    std::lock_guard<std::mutex> guard(lock_);
    old = std::exchange(gate_, created);
    has_gate_.store(created != nullptr, std::memory_order_release);
  }
  if (old != nullptr) old->Release();
  if (created != nullptr) created->Start();
}

bool HalcyraActionGateTravoWrapper::HasInterface() {
  std::lock_guard<std::mutex> guard(lock_);
  return gate_ != nullptr;
}

IHalcyraActionGateTravo* HalcyraActionGateTravoWrapper::Interface() {
  std::lock_guard<std::mutex> guard(lock_);
  if (gate_ != nullptr) gate_->AddRef();
  return gate_;
}

void HalcyraActionGateTravoWrapper::DistributeAction(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return;
  IHalcyraActionGateTravo* gate = Interface();
  if (gate == nullptr) return;
  struct Hold {
    IHalcyraActionGateTravo* gate;
    ~Hold() { gate->Release(); }
  } hold{gate};
  // The gate copies what it keeps before Send returns: the BSTR is this
  // thread's own buffer, a length word, the wide text up to its first zero
  // character (made of the first zero byte) and a zero.
  const void* zero = std::memchr(text, 0, size_t(length));
  const size_t used = zero != nullptr ? size_t(static_cast<const char*>(zero) - text) : size_t(length);
  static thread_local std::u16string bstr;
  bstr.assign(kBstrHeaderUnits, u'\0');
  Zantor::AppendAnsiAsWide(std::string_view(text, used), bstr);
  char16_t* chars = bstr.data() + kBstrHeaderUnits;
  const uint32_t bytes = uint32_t((bstr.size() - kBstrHeaderUnits) * sizeof(char16_t));
  std::memcpy(chars - 2, &bytes, sizeof bytes);
  gate->Send(chars);
  if (bstr.capacity() > kKeptBstrUnits) std::u16string().swap(bstr);
}

void SetGateTarget(void* user, ActionCallback callback) {
  g_target_user.store(user);
  g_target_callback.store(callback);
}

void GateActionCallback(BSTR text) {
  const ActionCallback callback = g_target_callback.load();
  if (callback == nullptr) return;
  try {
    const std::string ansi = Zantor::WideToMultiByte(Zantor::kCodePageAnsi, kCompositeCheck, text);
    callback(g_target_user.load(), ansi.c_str(), static_cast<int32_t>(ansi.size()));
  } catch (...) {
  }
}

HalcyraActionGateTravoWrapper* GateWrapper() { return g_wrapper.load(); }
void SetGateWrapper(HalcyraActionGateTravoWrapper* wrapper) { g_wrapper.store(wrapper); }

}  // namespace travo
