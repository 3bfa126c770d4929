// TServerKVRObject: the binding of the outside video routing library. When a
// library lies in the loader's folder it is told every new setup, asked before
// each cross switch and clearing, hears every CustomAction, and may inject
// switches, texts, warnings, errors and custom actions through six callbacks
// into the dispatcher's normal queue. Without it every question is answered yes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compat/outside/KVR/kvr_interface.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}
class CServerServerSetup;

class TServerKVRObject {
 public:
  // Into "dispatch normal"; takes over the message's reference.
  using PostFunction = std::function<void(TaviAPI_Namespace::CTaviMessage*)>;

  // The library file names, tried in this order.
  static const std::vector<std::string>& LibraryNames();

  // Loads the first library of the names that loads (none: nothing bound) and
  // hands it the init record.
  explicit TServerKVRObject(const std::vector<std::string>& names = LibraryNames());
  // KVRInDone, unless Done ran.
  ~TServerKVRObject();
  TServerKVRObject(const TServerKVRObject&) = delete;
  TServerKVRObject& operator=(const TServerKVRObject&) = delete;

  bool IsLoaded() const { return m_module != nullptr; }
  // The file that was loaded, empty when none.
  const std::string& LibraryFile() const { return m_file; }

  bool CrossSwitchAllowed(int32_t input, int32_t output);
  bool CrossSwitchWithAlarmAllowed(int32_t input, int32_t output);
  bool ClearVideoOutputAllowed(int32_t output);
  void NotifyCustomAction(int32_t number, const std::string& text);
  // Describes the setup's video inputs, video outputs and users to the library
  // (setup update thread, setup lock held exclusively).
  void NotifySetupChanged(CServerServerSetup* setup);
  // KVRInDone, once (process exit).
  void Done();

  // The dispatcher's queue for the callbacks; none (empty) while there is no
  // dispatcher, and the callbacks post nothing.
  static void SetDispatcher(PostFunction post);

  // The callbacks handed to the library.
  static void OnSwitch(int32_t context, int32_t input, int32_t output, uint8_t alarm, int64_t recipient);
  static void OnClearOutput(int32_t context, int32_t output);
  static void OnText(int32_t context, int32_t output, const char* text);
  static void OnWarning(int32_t context, int32_t code, int32_t subcode, const char* text);
  static void OnError(int32_t context, int32_t code, int32_t subcode, const char* text);
  static void OnCustomAction(int32_t context, int32_t number, const char* text);

 private:
  void* m_module = nullptr;
  std::string m_file;
  KVRInInitFunction m_init = nullptr;
  KVRInDoneFunction m_done = nullptr;
  KVRInCrossSwitchFunction m_crossSwitch = nullptr;
  KVRInClearVideoOutputFunction m_clearVideoOutput = nullptr;
  KVRInCustomActionFunction m_customAction = nullptr;
  KVRInSetupChangedFunction m_setupChanged = nullptr;
  bool m_doneCalled = false;
};

// The process's one binding, loaded on first use.
TServerKVRObject& ServerKVR();
