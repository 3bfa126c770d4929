#include "server/routing/kvr_object.h"

#include <mutex>

#include "compat/library_loader.h"
#include "messages/actions/actions.h"
#include "server/dispatch/runtime_resources.h"
#include "server/dispatch/setup_binding.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/general_user.h"
#include "setupmodel/server_setup.h"

using namespace TaviAPI_Namespace;

namespace {

std::mutex g_dispatcherLock;
TServerKVRObject::PostFunction g_dispatcher;

// Hands the message to the dispatcher, or drops it while there is none.
void Post(CTaviMessage* message) {
  std::lock_guard<std::mutex> guard(g_dispatcherLock);
  if (g_dispatcher) {
    g_dispatcher(message);
  } else {
    message->Release();
  }
}

bool HasDispatcher() {
  std::lock_guard<std::mutex> guard(g_dispatcherLock);
  return static_cast<bool>(g_dispatcher);
}

template <class F>
void Bind(void* module, const char* name, F& entry) {
  entry = reinterpret_cast<F>(compat::LibrarySymbol(module, name));
}

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

const std::vector<std::string>& TServerKVRObject::LibraryNames() {
  static const std::vector<std::string> names = {"libPellomar.so", "libKVR.so", "libKVRDLL.so"};
  return names;
}

TServerKVRObject::TServerKVRObject(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    m_module = compat::LoadLibrary(name);
    if (m_module != nullptr) {
      m_file = name;
      break;
    }
  }
  if (m_module == nullptr) return;
  Bind(m_module, "KVRInInit", m_init);
  Bind(m_module, "KVRInDone", m_done);
  Bind(m_module, "KVRInCrossSwitch", m_crossSwitch);
  Bind(m_module, "KVRInClearVideoOutput", m_clearVideoOutput);
  Bind(m_module, "KVRInCustomAction", m_customAction);
  Bind(m_module, "KVRInSetupChanged", m_setupChanged);
  if (m_init != nullptr) {
    TKVRInitRecord record{};
    record.Size = static_cast<int32_t>(sizeof record);
    record.Context = 0;
    record.Switch = &OnSwitch;
    record.ClearOutput = &OnClearOutput;
    record.Text = &OnText;
    record.Warning = &OnWarning;
    record.Error = &OnError;
    record.CustomAction = &OnCustomAction;
    m_init(&record);
  }
}

TServerKVRObject::~TServerKVRObject() { Done(); }

void TServerKVRObject::Done() {
  if (m_doneCalled) return;
  m_doneCalled = true;
  if (m_done != nullptr) m_done();
}

bool TServerKVRObject::CrossSwitchAllowed(int32_t input, int32_t output) {
  return m_crossSwitch == nullptr || m_crossSwitch(input, output, 0);
}

bool TServerKVRObject::CrossSwitchWithAlarmAllowed(int32_t input, int32_t output) {
  return m_crossSwitch == nullptr || m_crossSwitch(input, output, 1);
}

bool TServerKVRObject::ClearVideoOutputAllowed(int32_t output) {
  return m_clearVideoOutput == nullptr || m_clearVideoOutput(output);
}

void TServerKVRObject::NotifyCustomAction(int32_t number, const std::string& text) {
  if (m_customAction != nullptr) m_customAction(number, text.c_str());
}

void TServerKVRObject::NotifySetupChanged(CServerServerSetup* setup) {
  if (m_setupChanged == nullptr || setup == nullptr) return;
  std::vector<CKVRVIInfo> inputs;
  setup->VideoInputs().ForEach([&](TVideoInput& input) {
    CKVRVIInfo info{};
    info.GlobalID = input.GetGlobalID();
    info.LocalID = input.GetLocalID();
    info.InterfaceID = input.GetOwnerID();
    info.Name = input.GetName().c_str();
    info.Description = input.GetDescription().c_str();
    TVideoInputLink* ptz = nullptr;
    TVideoSensor* sensor = nullptr;
    info.HasPTZ = input.GetPTZLink(ptz) ? 1 : 0;
    info.HasSensor = input.GetSensor(sensor) ? 1 : 0;
    auto* runtime = dynamic_cast<CServerVideoInput*>(&input);
    info.HasContrast = runtime != nullptr && !runtime->NoContrastSupervision.load() ? 1 : 0;
    info.SyncDetection = input.GetSyncDetection() ? 1 : 0;
    inputs.push_back(info);
  });
  std::vector<CKVRVOInfo> outputs;
  setup->VideoOutputs().ForEach([&](TVideoOutput& output) {
    CKVRVOInfo info{};
    info.GlobalID = output.GetGlobalID();
    info.LocalID = output.GetLocalID();
    info.InterfaceID = output.GetOwnerID();
    info.Name = output.GetName().c_str();
    info.Description = output.GetDescription().c_str();
    if (auto* runtime = dynamic_cast<CServerVideoOutput*>(&output)) {
      info.CurrentInput = runtime->CurrentCamera.load();
      info.CurrentCycle = runtime->CurrentCycle.load();
      info.Alarm = runtime->AlarmFlag.load() ? 1 : 0;
    }
    outputs.push_back(info);
  });
  std::vector<CKVRClientInfo> users;
  setup->Users().ForEachUser([&](CGeneralUser& user) {
    CKVRClientInfo info{};
    info.UserID = user.GetUserID();
    info.Name = user.GetName().c_str();
    info.FullName = user.GetFullName().c_str();
    info.Description = user.GetDescription().c_str();
    info.UserType = user.GetKind();
    if (auto* iface = dynamic_cast<CKC0_SO_Interface*>(&user); iface != nullptr && info.UserType == 2) {
      info.InterfaceType = iface->GetInterfaceType();
    }
    info.Sessions = GetSetupLogins().View(user.GetUserID())->SessionCount();
    info.AccessProfile = user.GetAccessProfile();
    users.push_back(info);
  });
  TKVRSetupRecord record{};
  record.InputCount = static_cast<int32_t>(inputs.size());
  record.Inputs = inputs.data();
  record.OutputCount = static_cast<int32_t>(outputs.size());
  record.Outputs = outputs.data();
  record.UserCount = static_cast<int32_t>(users.size());
  record.Users = users.data();
  m_setupChanged(&record);
}

void TServerKVRObject::SetDispatcher(PostFunction post) {
  std::lock_guard<std::mutex> guard(g_dispatcherLock);
  g_dispatcher = std::move(post);
}

void TServerKVRObject::OnSwitch(int32_t /*context*/, int32_t input, int32_t output, uint8_t alarm,
                                int64_t recipient) {
  if (!HasDispatcher()) return;
  CActivity* activity = nullptr;
  if (input == 0) {
    activity = new CAtyClearVideoOutput(output);
  } else if (alarm != 0) {
    activity = new CAtyCrossSwitchWithAlarm(input, output);
  } else {
    activity = new CAtyCrossSwitch(input, output, 0);
  }
  activity->SetRecipient(recipient);
  Post(activity);
}

void TServerKVRObject::OnClearOutput(int32_t /*context*/, int32_t output) {
  if (HasDispatcher()) Post(new CActClearVideoOutput(output));
}

void TServerKVRObject::OnText(int32_t /*context*/, int32_t output, const char* text) {
  if (!HasDispatcher()) return;
  if (text != nullptr && *text != '\0') {
    Post(new CActVideoTextOut(output, text));
  } else {
    Post(new CActVideoClearTextOut(output));
  }
}

void TServerKVRObject::OnWarning(int32_t /*context*/, int32_t code, int32_t subcode, const char* text) {
  if (HasDispatcher()) Post(new CActSystemWarning(0, code, subcode, TextOrEmpty(text)));
}

void TServerKVRObject::OnError(int32_t /*context*/, int32_t code, int32_t subcode, const char* text) {
  if (HasDispatcher()) Post(new CActSystemError(0, code, subcode, TextOrEmpty(text)));
}

void TServerKVRObject::OnCustomAction(int32_t /*context*/, int32_t number, const char* text) {
  if (HasDispatcher()) Post(new CActCustomAction(number, TextOrEmpty(text)));
}

TServerKVRObject& ServerKVR() {
  static TServerKVRObject binding;
  return binding;
}
