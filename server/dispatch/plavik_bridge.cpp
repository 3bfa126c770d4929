#include "server/dispatch/plavik_bridge.h"

#include <dlfcn.h>

#include "base/debug_out.h"
#include "compat/library_loader.h"

namespace {
constexpr const char kLibraryFile[] = "libTaviPlavik.so";
using compat::BindSymbol;
}  // namespace

bool TTaviPlavikBridge::Load(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_tried = true;
  m_loaded = false;
  // A full path: never looked up through the loader's search path.
  void* module = path.find('/') != std::string::npos ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  Calls calls{};
  if (module == nullptr || !BindSymbol(module, "TaviPlavikDistributeAction", calls.DistributeAction) ||
      !BindSymbol(module, "TaviPlavikSetConnectionList", calls.SetConnectionList) ||
      !BindSymbol(module, "TaviPlavikSetConnectionCallback", calls.SetConnectionCallback) ||
      !BindSymbol(module, "TaviPlavikSetActionCallback", calls.SetActionCallback) ||
      !BindSymbol(module, "TaviPlavikSetEventStateCallback", calls.SetEventStateCallback) ||
      !BindSymbol(module, "TaviPlavikSetWarningCallback", calls.SetWarningCallback) ||
      !BindSymbol(module, "TaviPlavikSetErrorCallback", calls.SetErrorCallback)) {
    return false;
  }
  m_calls = calls;
  m_loaded = true;
  m_reported = false;
  return true;
}

bool TTaviPlavikBridge::IsLoaded() { return Bound() != nullptr; }

const TTaviPlavikBridge::Calls* TTaviPlavikBridge::Bound() {
  bool tried;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    tried = m_tried;
  }
  if (!tried) Load(compat::LibraryPath(kLibraryFile));
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_loaded) return &m_calls;
  if (!m_reported) {
    m_reported = true;
    DebugOutWarning("TaviPlavik: %s not loaded, no connections to platform servers\n", kLibraryFile);
  }
  return nullptr;
}

void TTaviPlavikBridge::DistributeAction(const char* server, const void* buffer, int32_t length) {
  if (const Calls* calls = Bound()) calls->DistributeAction(server, buffer, length);
}

void TTaviPlavikBridge::SetConnectionList(const TTaviPlavikServer* servers, int32_t count) {
  if (const Calls* calls = Bound()) calls->SetConnectionList(servers, count);
}

void TTaviPlavikBridge::SetConnectionCallback(void* context, TaviPlavikConnectionCallback callback) {
  if (const Calls* calls = Bound()) calls->SetConnectionCallback(context, callback);
}

void TTaviPlavikBridge::SetActionCallback(void* context, TaviPlavikActionCallback callback) {
  if (const Calls* calls = Bound()) calls->SetActionCallback(context, callback);
}

void TTaviPlavikBridge::SetEventStateCallback(void* context, TaviPlavikEventStateCallback callback) {
  if (const Calls* calls = Bound()) calls->SetEventStateCallback(context, callback);
}

void TTaviPlavikBridge::SetWarningCallback(void* context, TaviPlavikWarningCallback callback) {
  if (const Calls* calls = Bound()) calls->SetWarningCallback(context, callback);
}

void TTaviPlavikBridge::SetErrorCallback(void* context, TaviPlavikErrorCallback callback) {
  if (const Calls* calls = Bound()) calls->SetErrorCallback(context, callback);
}

TTaviPlavikBridge& PlavikBridge() {
  static TTaviPlavikBridge bridge;
  return bridge;
}
