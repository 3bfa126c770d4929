#include "tools/dask/dask_model.h"

#include <cstdlib>
#include <string_view>

#include "dialogs/common/dialog_services.h"
#include "messages/actions/act_camera.h"
#include "messages/actions/act_system.h"
#include "messages/actions/act_video.h"
#include "tools/dask/dask_client_api.h"
#include "tools/dask/dask_registry.h"

using namespace TaviAPI_Namespace;

namespace {

// The number fields by TField: their labels and widths in digits.
struct TFieldInfo {
  const char* Label;
  size_t Width;
};
constexpr TFieldInfo kFields[] = {{"Lab_Mon", 3}, {"Lab_Cam", 4}, {"Lab_Preset", 2}};

constexpr const char* kServerEdit = "Ed_TaviServer";
constexpr const char* kUserEdit = "Ed_UserName";
constexpr const char* kPasswordEdit = "Ed_Password";
constexpr const char* kLamp = "Shape_Connected";
constexpr const char* kAlias = "TAVISERVER";
constexpr std::string_view kPasswordShown = "*********";
constexpr int32_t kPingInterval = 1000;  // ms
constexpr int32_t kActionBuffer = 1000;  // bytes of an action's binary form

// A camera pad button: the action at its press and the one at its release,
// both for the camera.
struct TMovement {
  const char* Button;
  TDaskModel::TCameraAction Start;
  TDaskModel::TCameraAction Stop;
};

// Focus and zoom (F+, F-, Z+, Z-).
const TMovement kLensMovements[] = {
    {"Btn_FP", [](int32_t c) -> CTaviMessage* { return new CActFocusFar(c, 0); },
     [](int32_t c) -> CTaviMessage* { return new CActFocusStop(c); }},
    {"Btn_FM", [](int32_t c) -> CTaviMessage* { return new CActFocusNear(c, 0); },
     [](int32_t c) -> CTaviMessage* { return new CActFocusStop(c); }},
    {"Btn_ZP", [](int32_t c) -> CTaviMessage* { return new CActZoomIn(c, 0); },
     [](int32_t c) -> CTaviMessage* { return new CActZoomStop(c); }},
    {"Btn_ZM", [](int32_t c) -> CTaviMessage* { return new CActZoomOut(c, 0); },
     [](int32_t c) -> CTaviMessage* { return new CActZoomStop(c); }},
};

// Pan and tilt (the four arrows).
const TMovement kHeadMovements[] = {
    {"Btn_L", [](int32_t c) -> CTaviMessage* { return new CActPanLeft(c, 0); },
     [](int32_t c) -> CTaviMessage* { return new CActPanStop(c); }},
    {"Btn_R", [](int32_t c) -> CTaviMessage* { return new CActPanRight(c, 0); },
     [](int32_t c) -> CTaviMessage* { return new CActPanStop(c); }},
    {"Btn_U", [](int32_t c) -> CTaviMessage* { return new CActTiltUp(c, 0); },
     [](int32_t c) -> CTaviMessage* { return new CActTiltStop(c); }},
    {"Btn_D", [](int32_t c) -> CTaviMessage* { return new CActTiltDown(c, 0); },
     [](int32_t c) -> CTaviMessage* { return new CActTiltStop(c); }},
};

template <size_t N>
const TMovement* MovementOf(const TMovement (&table)[N], std::string_view button) {
  for (const TMovement& movement : table)
    if (button == movement.Button) return &movement;
  return nullptr;
}

}  // namespace

TDaskModel::TDaskModel(IDaskClientApi& api) : TFormPresenter("TForm_Main"), m_api(api) {
  BuildForm();
  BindHandlers();
}

TDaskModel::~TDaskModel() {
  if (m_clientHandle != 0) Disconnect();
}

void TDaskModel::BindHandlers() {
  // Key down has no handler of its own: digits, Enter and Tab are taken at key press and release.
  On("", TEventKind::KeyPress, [this](TFormEvent& e) { FormKeyPress(e); });
  On("", TEventKind::KeyUp, [this](TFormEvent& e) { FormKeyUp(e); });
  for (const TFieldInfo& field : kFields) On(field.Label, TEventKind::Click, [this](TFormEvent& e) { Lab_CamClick(e); });
  for (char digit = '0'; digit <= '9'; ++digit)
    On(std::string("Btn_") + digit, TEventKind::Click, [this](TFormEvent& e) { Btn_1Click(e); });
  On("SpeedButton1", TEventKind::Click, [this](TFormEvent&) { SpeedButton1Click(); });
  On("Btn_ClearMon", TEventKind::Click, [this](TFormEvent&) { Btn_ClearMonClick(); });
  On("Btn_Preset", TEventKind::Click, [this](TFormEvent&) { Btn_PresetClick(); });
  for (const TMovement& movement : kLensMovements) {
    On(movement.Button, TEventKind::MouseDown, [this](TFormEvent& e) { Btn_FPMouseDown(e); });
    On(movement.Button, TEventKind::MouseUp, [this](TFormEvent& e) { Btn_FPMouseUp(e); });
  }
  for (const TMovement& movement : kHeadMovements) {
    On(movement.Button, TEventKind::MouseDown, [this](TFormEvent& e) { Btn_LMouseDown(e); });
    On(movement.Button, TEventKind::MouseUp, [this](TFormEvent& e) { Btn_LMouseUp(e); });
  }
  On("Btn_Connect", TEventKind::Click, [this](TFormEvent&) { Btn_ConnectClick(); });
  On(kPasswordEdit, TEventKind::Change, [this](TFormEvent&) { Ed_PasswordChange(); });
  for (int32_t n = 1; n <= 4; ++n)
    On("Act_F" + std::to_string(n), TEventKind::Execute, [this, n](TFormEvent&) { SendCustomAction(n); });
}

void TDaskModel::FormCreate() {
  m_clientHandle = 0;
  SelectField(FieldMonitor);
  m_passwordDigest.clear();
  m_registry = std::make_unique<TDaskRegistry>();
  // Settings of an older version move to the current key, completed with the defaults.
  if (m_registry->KeyExists(dask::kOldSettingsKey)) {
    if (m_registry->OpenKey(dask::kOldSettingsKey, false)) ExchangeSettings(false);
    m_registry->CloseKey();
    m_registry->DeleteKey(dask::kOldSettingsKey);
    if (m_registry->OpenKey(dask::kSettingsKey, true)) ExchangeSettings(true);
  }
  m_registry->OpenKey(dask::kSettingsKey, true);
  ExchangeSettings(false);
}

void TDaskModel::FormClose() {
  Disconnect();
  m_registry.reset();
}

void TDaskModel::ExchangeSettings(bool write) {
  if (!m_registry) return;
  auto& server = Form().Get<TEditState>(kServerEdit);
  auto& user = Form().Get<TEditState>(kUserEdit);
  if (write) {
    m_registry->WriteString(dask::kServerValue, server.Text);
    m_registry->WriteString(dask::kUserValue, user.Text);
    m_registry->WriteString(dask::kPasswordValue, m_passwordDigest);
    return;
  }
  server.Text = m_registry->ReadString(dask::kServerValue).value_or("localhost");
  user.Text = m_registry->ReadString(dask::kUserValue).value_or("sysadmin");
  // Setting the text is a change of the edit: its handler runs before the digest is read.
  Form().Get<TEditState>(kPasswordEdit).Text = kPasswordShown;
  Ed_PasswordChange();
  const std::optional<std::string> digest = m_registry->ReadString(dask::kPasswordValue);
  m_passwordDigest = digest && digest->size() == dask::kDigestLength ? *digest : dask::DefaultPasswordDigest();
}

void TDaskModel::Ed_PasswordChange() { m_passwordDigest.clear(); }

void TDaskModel::Btn_ConnectClick() {
  Disconnect();
  m_connectedUser.clear();
  const std::string& server = Form().Get<TEditState>(kServerEdit).Text;
  const std::string& user = Form().Get<TEditState>(kUserEdit).Text;
  if (m_passwordDigest.size() != dask::kDigestLength) {
    char digest[dask::kDigestLength + 1] = {};
    m_api.EncodeString(digest, Form().Get<TEditState>(kPasswordEdit).Text.c_str(), sizeof digest);
    m_passwordDigest = digest;
  }
  int32_t handle = 0;
  m_api.Create(&handle, kAlias, server.c_str(), user.c_str(), m_passwordDigest.c_str(), nullptr, nullptr);
  m_clientHandle = handle;
  int32_t result = -1;
  if (m_api.Connect(m_clientHandle, &result) && result == 0) {
    ShowConnected(true);
    m_connectedUser = user;
    ExchangeSettings(true);
    TakeFocusAway();
    m_api.ActivateServerPing(m_clientHandle, kPingInterval);
    return;
  }
  m_api.Destroy(m_clientHandle);
  m_clientHandle = 0;
  ShowConnected(false);
  if (Form().ActiveControl.empty()) Focus(kServerEdit);
  DialogServices().Beep();
}

void TDaskModel::Disconnect() {
  if (m_clientHandle != 0) {
    m_api.ActivateServerPing(m_clientHandle, 0);
    m_api.Disconnect(m_clientHandle);
    m_api.Destroy(m_clientHandle);
    m_clientHandle = 0;
  }
  ShowConnected(false);
}

void TDaskModel::ShowConnected(bool connected) {
  Form().Get<TShapeState>(kLamp).Brush = connected ? TColour::Lime : TColour::Red;
}

void TDaskModel::SelectField(int32_t field) {
  m_selectedField = field;
  for (int32_t f = FieldMonitor; f <= FieldPreset; ++f)
    Form().Get<TLabelState>(kFields[f].Label).Colour = f == field ? TColour::Gray : TColour::Black;
}

void TDaskModel::Lab_CamClick(const TFormEvent& event) {
  for (int32_t f = FieldMonitor; f <= FieldPreset; ++f)
    if (event.Control == kFields[f].Label) SelectField(f);
}

void TDaskModel::EnterDigit(char digit) {
  std::string& text = Form().Get<TLabelState>(kFields[m_selectedField].Label).Caption;
  if (text.size() >= kFields[m_selectedField].Width) text.clear();
  text += digit;
}

void TDaskModel::Btn_1Click(const TFormEvent& event) {
  TakeFocusAway();
  EnterDigit(event.Control.back());
}

void TDaskModel::PadNumbers() {
  TakeFocusAway();
  for (const TFieldInfo& field : kFields) {
    std::string& text = Form().Get<TLabelState>(field.Label).Caption;
    if (text.size() < field.Width) text.insert(0, field.Width - text.size(), '0');
  }
}

int32_t TDaskModel::FieldNumber(int32_t field) const {
  return static_cast<int32_t>(std::strtol(Form().Get<TLabelState>(kFields[field].Label).Caption.c_str(), nullptr, 10));
}

void TDaskModel::TakeFocusAway() { Form().ActiveControl.clear(); }

void TDaskModel::SpeedButton1Click() {
  PadNumbers();
  SendAction(new CActCrossSwitch(FieldNumber(FieldCamera), FieldNumber(FieldMonitor), 0));
}

void TDaskModel::Btn_ClearMonClick() {
  PadNumbers();
  SendAction(new CActClearVideoOutput(FieldNumber(FieldMonitor)));
}

void TDaskModel::Btn_PresetClick() {
  PadNumbers();
  SendAction(new CActPrePosCallUp(FieldNumber(FieldCamera), FieldNumber(FieldPreset)));
}

void TDaskModel::Btn_FPMouseDown(const TFormEvent& event) {
  if (const TMovement* movement = MovementOf(kLensMovements, event.Control)) StartMovement(movement->Start);
}

void TDaskModel::Btn_FPMouseUp(const TFormEvent& event) {
  if (const TMovement* movement = MovementOf(kLensMovements, event.Control)) StopMovement(movement->Stop);
}

void TDaskModel::Btn_LMouseDown(const TFormEvent& event) {
  if (const TMovement* movement = MovementOf(kHeadMovements, event.Control)) StartMovement(movement->Start);
}

void TDaskModel::Btn_LMouseUp(const TFormEvent& event) {
  if (const TMovement* movement = MovementOf(kHeadMovements, event.Control)) StopMovement(movement->Stop);
}

void TDaskModel::StartMovement(TCameraAction start) {
  PadNumbers();
  SendAction(start(FieldNumber(FieldCamera)));
}

// The release reads the camera as the press left it.
void TDaskModel::StopMovement(TCameraAction stop) { SendAction(stop(FieldNumber(FieldCamera))); }

void TDaskModel::SendAction(CTaviMessage* action) {
  if (!action) return;
  if (m_clientHandle != 0) {
    uint8_t buffer[kActionBuffer];
    int32_t error = 0;
    int32_t used = 0;
    if (CTaviMessage::WriteBinary(action, buffer, kActionBuffer, error, used))
      m_api.SendMessage(m_clientHandle, buffer, used);
  }
  action->Release();
}

void TDaskModel::SendCustomAction(int32_t number) {
  TakeFocusAway();
  SendAction(new CActCustomAction(number, m_connectedUser.c_str()));
}

void TDaskModel::FormKeyPress(TFormEvent& event) {
  const bool focused = !Form().ActiveControl.empty();
  if (event.Key >= '0' && event.Key <= '9') {
    if (focused) return;  // the focused edit takes it
    EnterDigit(static_cast<char>(event.Key));
    event.Key = 0;
  } else if (event.Key == KeyChar::Return) {
    event.Key = 0;
    if (focused)
      Btn_ConnectClick();
    else if (m_selectedField == FieldPreset)
      Btn_PresetClick();
    else
      SpeedButton1Click();
  }
}

// Tab cycles the edits, or else the number fields monitor, preset, camera.
void TDaskModel::FormKeyUp(TFormEvent& event) {
  if (event.Key != VirtualKey::Tab) return;
  event.Key = 0;
  const std::string active = Form().ActiveControl;
  if (active == kServerEdit)
    Focus(kUserEdit);
  else if (active == kUserEdit)
    Focus(kPasswordEdit);
  else if (active == kPasswordEdit)
    Focus(kServerEdit);
  else
    SelectField(m_selectedField == FieldMonitor ? FieldPreset : m_selectedField == FieldPreset ? FieldCamera : FieldMonitor);
}
