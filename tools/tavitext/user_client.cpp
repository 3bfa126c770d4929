/*
 * Holds one connection to a server: the constructor connects through a dialog and copies the
 * connection's texts, Open registers the notification callback, and the destructor disconnects and
 * destroys the handle. The class reaches the client library through the object UserClientApi
 * returns, so a substitute has to be set before a client is constructed. Outgoing messages are
 * serialized into a local buffer and sent by handle. Notifications come back through a static
 * callback that finds the object by its user data, runs the virtual method and then the event. At
 * start-up CheckProcAPIVersion compares interface versions through the same object, while
 * StartDialogs calls the dialogs library directly.
 */
#include "tools/tavitext/user_client.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "messages/actions/act_system.h"
#include "messages/tavi_message.h"
#include "tools/tavitext/tavitext_text.h"

using TaviAPI_Namespace::CActSendRawData;
using TaviAPI_Namespace::CTaviMessage;

namespace tavitext {

namespace {

constexpr int32_t kProcApiVersion = 0x10001;
constexpr int32_t kMessageBufferSize = 2048;
constexpr int32_t kStateAnswerKind = 8;
constexpr size_t kCaptionCharacters = 127;
constexpr size_t kDigestSize = 33;
constexpr size_t kMaxPath = 260;

// Borrowed, not owned: whoever sets it keeps it alive while calls can arrive. Null selects the
// built-in library object.
IUserClientApi* g_api = nullptr;

// Null has to be caught here because constructing a std::string from a null pointer is undefined;
// it becomes an empty text.
std::string Copied(const char* text) { return text ? std::string(text) : std::string(); }

// None clears the stored password; a text is stored as its digest.
void StoreDigest(std::string& password, const char* text) {
  if (!text) {
    password.clear();
    return;
  }
  // Zeroed first, so the assignment below finds a terminated, empty text if the call writes
  // nothing.
  char digest[kDigestSize] = {};
  UserClientApi().EncodeString(digest, text, static_cast<int32_t>(kDigestSize));
  password = digest;
}

}  // namespace

int32_t TProcUserClientApi::InterfaceVersion() { return TaviAPI_InterfaceVersion(); }
bool TProcUserClientApi::DialogConnect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) {
  return TaviAPIDlgs_Database_Connect(params, handle);
}
bool TProcUserClientApi::DialogDisconnect(int32_t* handle) { return TaviAPIDlgs_Database_Disconnect(handle); }
bool TProcUserClientApi::Connected(int32_t handle, bool* connected) {
  return TaviAPI_Database_Connected(handle, connected);
}
bool TProcUserClientApi::SetCBNotification(int32_t handle, TaviAPI_NotificationCallback callback, void* userData) {
  return TaviAPI_Database_SetCBNotification(handle, callback, userData);
}
bool TProcUserClientApi::GetAliasname(int32_t handle, const char** alias) {
  return TaviAPI_Database_GetAliasname(handle, alias);
}
bool TProcUserClientApi::GetAddress(int32_t handle, const char** address) {
  return TaviAPI_Database_GetAddress(handle, address);
}
bool TProcUserClientApi::GetUsername(int32_t handle, const char** user, const char** secondUser) {
  return TaviAPI_Database_GetUsername(handle, user, secondUser);
}
bool TProcUserClientApi::GetPassword(int32_t handle, const char** password, const char** secondPassword) {
  return TaviAPI_Database_GetPassword(handle, password, secondPassword);
}
bool TProcUserClientApi::SendToMessage(int32_t handle, const char* recipient, const void* buffer, int32_t size) {
  return TaviAPI_Database_SendToMessage(handle, recipient, buffer, size);
}
bool TProcUserClientApi::SendQuery(int32_t handle, const void* buffer, int32_t size, void** answer,
                                   int32_t* answerSize, int32_t timeout) {
  return TaviAPI_Database_SendQuery(handle, buffer, size, answer, answerSize, timeout);
}
bool TProcUserClientApi::Destroy(int32_t handle) { return TaviAPI_Database_Destroy(handle); }
bool TProcUserClientApi::FreeArray(void* block) { return TaviAPI_FreeArray(block); }
bool TProcUserClientApi::EncodeString(char* destination, const char* source, int32_t size) {
  return TaviAPI_EncodeString(destination, source, size);
}
// Passes on the main code and drops the sub-codes and the message. When the library has nothing to
// report the result is 0, which SendToMessage then replaces by -1.
int32_t TProcUserClientApi::LastErrorCode() {
  int32_t code = 0, sub1 = 0, sub2 = 0;
  const char* message = nullptr;
  return TaviAPI_GetLastError(&code, &sub1, &sub2, &message) ? code : 0;
}

IUserClientApi& UserClientApi() {
  static TProcUserClientApi library;
  return g_api ? *g_api : library;
}

// Returns the former object so that a caller can put it back afterwards; passing null goes back to
// the library.
IUserClientApi* SetUserClientApi(IUserClientApi* api) {
  IUserClientApi* former = g_api;
  g_api = api;
  return former;
}

TaviAPIDlgs_ConnectParams MakeConnectParams(uintptr_t ownerWindow, const std::string& caption) {
  TaviAPIDlgs_ConnectParams params;
  std::memset(&params, 0, sizeof params);
  params.Size = sizeof params;
  params.OwnerWindow = static_cast<int32_t>(static_cast<uint32_t>(ownerWindow));
  // The copy stops at 127 bytes and the zeroed record supplies the terminator: a caption of 200
  // bytes arrives as its first 127.
  std::memcpy(params.Caption, caption.data(), std::min(caption.size(), kCaptionCharacters));
  return params;
}

// A refused getter leaves its member empty without affecting the others. Each text is copied
// before the next call because the same two pointers are used again. The passwords are taken as
// the library returns them and do not pass through StoreDigest.
TTaviUserClient::TTaviUserClient(uintptr_t ownerWindow, const std::string& caption) {
  IUserClientApi& api = UserClientApi();
  if (api.DialogConnect(MakeConnectParams(ownerWindow, caption), &Handle)) {
    const char* first = nullptr;
    const char* second = nullptr;
    if (api.GetAliasname(Handle, &first)) AliasName = Copied(first);
    if (api.GetAddress(Handle, &first)) Address = Copied(first);
    if (api.GetUsername(Handle, &first, &second)) {
      UserName = Copied(first);
      UserName2 = Copied(second);
    }
    if (api.GetPassword(Handle, &first, &second)) {
      Password = Copied(first);
      Password2 = Copied(second);
    }
  } else {
    // Without a connection the object still gets presentable defaults; callers tell the two
    // outcomes apart with Connected, not by these texts.
    AliasName = "New connection";
    Address = "localhost";
    UserName.clear();
    SetPassword(nullptr);
    UserName2.clear();
    SetPassword2(nullptr);
  }
}

// Disconnecting comes first because it needs the handle that Destroy ends. Destroy also runs when
// no connection came about, with whatever Handle then holds, 0 if nothing was written to it.
TTaviUserClient::~TTaviUserClient() {
  if (Connected()) Disconnect();
  UserClientApi().Destroy(Handle);
}

bool TTaviUserClient::Open() {
  if (!Connected()) return false;
  // The library keeps this object's address as user data, so the object must stay where it is
  // while notifications can arrive; the deleted copy operations fit that.
  UserClientApi().SetCBNotification(Handle, &TTaviUserClient::UserClientNotify, this);
  return true;
}

bool TTaviUserClient::Connected() {
  bool connected = false;
  // A failed call counts as not connected, whatever the flag holds.
  return UserClientApi().Connected(Handle, &connected) && connected;
}

bool TTaviUserClient::Disconnect() { return UserClientApi().DialogDisconnect(&Handle); }

// The action stays the caller's and is not released here. LastError afterwards tells the outcomes
// apart: 0 after success or a null action, -1 when the action could not be written or the library
// gave no code, otherwise the library's code.
bool TTaviUserClient::SendToMessage(const std::string& recipient, CTaviMessage* action) {
  m_lastError = 0;
  if (!action) return false;
  std::vector<uint8_t> buffer(kMessageBufferSize);
  int32_t error = 0, used = 0;
  if (!CTaviMessage::WriteBinary(action, buffer.data(), kMessageBufferSize, error, used)) {
    m_lastError = -1;
    return false;
  }
  IUserClientApi& api = UserClientApi();
  // Passes the bytes written, not the capacity: an action that takes 120 bytes is sent as 120, not
  // 2048.
  if (!api.SendToMessage(Handle, recipient.c_str(), buffer.data(), used)) {
    m_lastError = api.LastErrorCode();
    if (m_lastError == 0) m_lastError = -1;
    return false;
  }
  return true;
}

// Null stands for several outcomes: no query, a query that could not be written, no answer, an
// unreadable answer or one of another kind. Unlike SendToMessage it leaves m_lastError alone, so
// LastError says nothing about a query.
CTaviMessage* TTaviUserClient::SendQuery(CTaviMessage* query, int32_t timeoutMs) {
  if (!query) return nullptr;
  std::vector<uint8_t> buffer(kMessageBufferSize);
  int32_t error = 0, used = 0;
  if (!CTaviMessage::WriteBinary(query, buffer.data(), kMessageBufferSize, error, used)) return nullptr;
  IUserClientApi& api = UserClientApi();
  void* answer = nullptr;
  int32_t answerSize = 0;
  // The answer pointer starts as null and decides below whether there is an answer, not the call's
  // result.
  api.SendQuery(Handle, buffer.data(), used, &answer, &answerSize, timeoutMs);
  if (!answer) return nullptr;
  int32_t readError = 0, readUsed = 0;
  CTaviMessage* message = CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(answer), answerSize, readError,
                                                         readUsed);
  // The library allocated the block, so it goes back through the library, and before the kind is
  // checked so that it is freed whether or not decoding succeeded.
  api.FreeArray(answer);
  if (message && message->GetKind() != kStateAnswerKind) {
    message->Release();
    message = nullptr;
  }
  return message;
}

void TTaviUserClient::SetPassword(const char* text) { StoreDigest(Password, text); }
void TTaviUserClient::SetPassword2(const char* text) { StoreDigest(Password2, text); }

bool TTaviUserClient::SendRawData(const std::string& recipient, int64_t parameter, const std::string& first,
                                  const std::string& second) {
  // The reference from construction belongs to this method. It is released after sending whether
  // or not that worked, as SendToMessage does not release it.
  auto* action = new CActSendRawData(parameter, first.c_str(), second.c_str());
  const bool sent = SendToMessage(recipient, action);
  action->Release();
  return sent;
}

// The meaning of value depends on kind: unused for 0 and 10, a pointer to two 32-bit numbers for
// 11, a pointer to a message record for 12. Other kinds are ignored. The virtual method runs
// before the event, so a derived class has updated its state by the time the handler looks at it.
void TTaviUserClient::UserClientNotify(void* userData, int32_t kind, intptr_t value) {
  try {
    auto* client = static_cast<TTaviUserClient*>(userData);
    if (!client) return;
    switch (kind) {
      case 0:
        client->DoSetupModified();
        if (client->OnSetupModified) client->OnSetupModified();
        break;
      case 10:
        client->DoDisconnected();
        if (client->OnDisconnected) client->OnDisconnected();
        break;
      case 11: {
        int32_t values[2] = {0, 0};
        // Copying bytes makes no demand on the alignment of the source; a null value reports 0 and
        // 0.
        if (value) std::memcpy(values, reinterpret_cast<const void*>(value), sizeof values);
        client->DoServerShutdown(values[0], values[1]);
        if (client->OnServerShutdown) client->OnServerShutdown(values[0], values[1]);
        break;
      }
      case 12: {
        const auto* record = reinterpret_cast<const TaviAPI_MessageRecord*>(value);
        if (!record || !record->Buffer) break;
        int32_t error = 0, used = 0;
        CTaviMessage* message =
            CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(record->Buffer), record->Size, error, used);
        if (!message) break;
        // Releases the message even when DoMessage or the handler throws. The handlers get it for
        // the length of the call and must not keep the reference beyond it without a hold of their
        // own.
        struct TRelease {
          CTaviMessage* Message;
          ~TRelease() { Message->Release(); }
        } release{message};
        client->DoMessage(*message);
        if (client->OnMessage) client->OnMessage(*message);
        break;
      }
      default:
        break;
    }
  } catch (...) {
    // Nothing leaves the library's thread.
  }
}

bool CheckProcAPIVersion(const std::function<void(int)>& exitProgram) {
  if (UserClientApi().InterfaceVersion() == kProcApiVersion) return true;
  char path[kMaxPath + 1] = {};
  // readlink writes no terminator and returns -1 on failure. Reading at most 260 bytes into 261
  // leaves room for the terminator, and the length test keeps -1 from being used as an index; the
  // caption is then empty.
  const ssize_t length = readlink("/proc/self/exe", path, kMaxPath);
  if (length > 0) path[length] = '\0';
  DialogServices().MessageDialog(
      {TMessageType::Error, path, TaviTextString(TaviTextText::InvalidProcApiVersion), ButtonOk, 0});
  // The function still returns false if exitProgram is empty or comes back, so the caller has to
  // check the result before going on.
  if (exitProgram) exitProgram(1);
  return false;
}

void StartDialogs(uintptr_t mainWindow) { TaviAPIDlgs_Initialize(mainWindow); }

}  // namespace tavitext
