// The bridge to the newer platform's servers, "libTaviPlavik.so", loaded from
// the program's folder on first use with its seven calls bound by name. Without
// the library (or with a call missing) every call does nothing and one line
// says so.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/bridge/TaviPlavik.h"

class TTaviPlavikBridge {
 public:
  // Binds the library at the full path; false (nothing bound) when it or a call is missing.
  bool Load(const std::string& path);
  bool IsLoaded();

  void DistributeAction(const char* server, const void* buffer, int32_t length);
  // Records whose texts stay valid during the call.
  void SetConnectionList(const TTaviPlavikServer* servers, int32_t count);
  void SetConnectionCallback(void* context, TaviPlavikConnectionCallback callback);
  void SetActionCallback(void* context, TaviPlavikActionCallback callback);
  void SetEventStateCallback(void* context, TaviPlavikEventStateCallback callback);
  void SetWarningCallback(void* context, TaviPlavikWarningCallback callback);
  void SetErrorCallback(void* context, TaviPlavikErrorCallback callback);

 private:
  // The exports' results are not read.
  struct Calls {
    bool (*DistributeAction)(const char*, const void*, int32_t);
    bool (*SetConnectionList)(const TTaviPlavikServer*, int32_t);
    bool (*SetConnectionCallback)(void*, TaviPlavikConnectionCallback);
    bool (*SetActionCallback)(void*, TaviPlavikActionCallback);
    bool (*SetEventStateCallback)(void*, TaviPlavikEventStateCallback);
    bool (*SetWarningCallback)(void*, TaviPlavikWarningCallback);
    bool (*SetErrorCallback)(void*, TaviPlavikErrorCallback);
  };
  // The bound calls, loading the default library first when nothing was
  // tried yet; null (reported once) when absent.
  const Calls* Bound();

  std::mutex m_lock;
  bool m_tried = false;
  bool m_reported = false;
  bool m_loaded = false;
  Calls m_calls{};
};

// The process's bridge.
TTaviPlavikBridge& PlavikBridge();
