#include "textserver/gate_binding.h"

#include <atomic>
#include <utility>

#include "compat/library_loader.h"
#include "framework/base/text_convert.h"

namespace travo {
namespace {

std::atomic<void*> g_target_user{nullptr};
std::atomic<ActionCallback> g_target_callback{nullptr};
std::atomic<HalcyraActionGateTravoWrapper*> g_wrapper{nullptr};

constexpr uint32_t kCompositeCheck = 0x200;

}  // namespace

HalcyraActionGateTravoWrapper::HalcyraActionGateTravoWrapper(const void* address, const std::string& file_name) {
  module_ = compat::LoadLibraryBeside(address, file_name);
  if (module_ == nullptr) return;
  compat::BindSymbol(module_, "HalcyraActionGateTravo_Initialize", initialize_);
  compat::BindSymbol(module_, "HalcyraActionGateTravo_Deinitialize", deinitialize_);
  compat::BindSymbol(module_, "HalcyraActionGateTravo_Create", create_);
  if (initialize_ != nullptr) initialize_(&GateActionCallback);
}

HalcyraActionGateTravoWrapper::~HalcyraActionGateTravoWrapper() {
  if (deinitialize_ != nullptr) deinitialize_();
  IHalcyraActionGateTravo* gate;
  {
    std::lock_guard<std::mutex> guard(lock_);
    gate = std::exchange(gate_, nullptr);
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
    BSTR text = nullptr;
    ~Hold() {
      SysFreeString(text);
      gate->Release();
    }
  } hold{gate};
  const std::u16string wide = Zantor::AnsiToWide(std::string_view(text, size_t(length)));
  hold.text = SysAllocString(wide.c_str());
  gate->Send(hold.text);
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
