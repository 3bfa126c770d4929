// The bridge to the newer platform's servers, "libTaviPlavik.so", loaded from
// the program's folder on first use with its seven calls bound by name. Without
// the library (or with a call missing) every call does nothing and one line
// says so.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// One platform server; texts stay valid during the call.
struct TaviPlavikServerRecord {
  const char* Alias;
  const char* Host;
  const char* User;
  const char* Password;  // stored form
  int32_t DeactivateLiveCheck;
  int32_t DeactivateEcho;
  int32_t Reserved1;
  int32_t Reserved2;
};

using TaviPlavikConnectionCallback = void (*)(void* context, const char* server, int32_t state);
using TaviPlavikActionCallback = void (*)(void* context, const char* server, const void* buffer, int32_t length,
                                          int32_t flag);
using TaviPlavikEventStateCallback = void (*)(void* context, int32_t count, const void* states);
using TaviPlavikMessageCallback = void (*)(void* context, int32_t code, const char* text);

class TTaviPlavikBridge {
 public:
  // Binds the library at the full path; false (nothing bound) when it or a call is missing.
  bool Load(const std::string& path);
  bool IsLoaded();

  void DistributeAction(const char* server, const void* buffer, int32_t length);
  void SetConnectionList(const TaviPlavikServerRecord* servers, int32_t count);
  void SetConnectionCallback(void* context, TaviPlavikConnectionCallback callback);
  void SetActionCallback(void* context, TaviPlavikActionCallback callback);
  void SetEventStateCallback(void* context, TaviPlavikEventStateCallback callback);
  void SetWarningCallback(void* context, TaviPlavikMessageCallback callback);
  void SetErrorCallback(void* context, TaviPlavikMessageCallback callback);

 private:
  struct Calls {
    void (*DistributeAction)(const char*, const void*, int32_t);
    void (*SetConnectionList)(const TaviPlavikServerRecord*, int32_t);
    void (*SetConnectionCallback)(void*, TaviPlavikConnectionCallback);
    void (*SetActionCallback)(void*, TaviPlavikActionCallback);
    void (*SetEventStateCallback)(void*, TaviPlavikEventStateCallback);
    void (*SetWarningCallback)(void*, TaviPlavikMessageCallback);
    void (*SetErrorCallback)(void*, TaviPlavikMessageCallback);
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
