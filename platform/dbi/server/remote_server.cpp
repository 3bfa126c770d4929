#include "platform/dbi/server/remote_server.h"

#include <mutex>

#include "framework/base/exception.h"
#include "framework/base/registry.h"
#include "framework/comm/crypt_helper.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/connect_params.h"
#include "platform/dbi/server/passwords.h"
#include "platform/dbi/server/remote_login.h"

using Zantor::ReferencePointer;
using Zantor::ScopedLock;
using Zantor::Client::ClientConnection;

int32_t ResolveConnectAlgorithm(int32_t given) {
  int32_t algorithm = given;
  if (algorithm == 0) {
    const Zantor::TWindowsRegistry key(Zantor::kLocalMachine, kPlxDbiRegistryPath, Zantor::kKeyRead);
    key.ReadInteger("", "TcpCryptAlgorithm", algorithm, Zantor::kCryptAes256);
  }
  return algorithm >= Zantor::kCryptNone && algorithm <= Zantor::kCryptSalsa20 ? algorithm : Zantor::kCryptAes256;
}

TPlxRemoteServer::TPlxRemoteServer(const std::u16string& alias)
    : TPlxServer(alias), thread_(new TRemoteConnectThread(*this)) {
  SetConnectThread(thread_.Get());
}

namespace {

// The server object attached with byte 3, or null.
std::mutex g_place_lock;
TPlxRemoteServer* g_place_holder = nullptr;

}  // namespace

TPlxRemoteServer::~TPlxRemoteServer() {
  {
    std::lock_guard<std::mutex> guard(g_place_lock);
    if (g_place_holder == this) g_place_holder = nullptr;
  }
  // The link must not outlive a dial: the destructor of the link does not hang up.
  link_.Abort();
  OverwriteText(random_);
}

bool TPlxRemoteServer::GetMainUserID(Zantor::Guid& out) {
  ScopedLock guard(lock_);
  out = user_id_;
  return !(user_id_ == Zantor::Guid{});
}

bool TPlxRemoteServer::IsLocalConnection() {
  const ReferencePointer<ClientConnection> connection = GetConnection();
  return ConnectionPeer(*connection).IsLocal();
}

void TPlxRemoteServer::RaiseNotConnected() { throw EDBINotConnected(AliasName(), Host()); }

bool TPlxRemoteServer::SupportsInternalSwitch() {
  ScopedLock guard(lock_);
  return internal_switch_;
}

int32_t TPlxRemoteServer::GetServerCommandVersion() {
  ScopedLock guard(lock_);
  return command_version_;
}

bool TPlxRemoteServer::AsyncRequests() {
  ScopedLock guard(lock_);
  return async_;
}

std::u16string TPlxRemoteServer::Host() {
  ScopedLock guard(lock_);
  return parameters_.host;
}

uintptr_t TPlxRemoteServer::CallingModule() {
  ScopedLock guard(lock_);
  return parameters_.calling_module;
}

void TPlxRemoteServer::SetConnectParams(const TPlxServerConnectParams* record, int32_t algorithm,
                                        uintptr_t calling_module) {
  if (record == nullptr) Zantor::ThrowInvalidParameter("parameters", "TPlxRemoteServer::SetConnectParams");
  Parameters next;
  next.host = TextOrEmpty(record->Address);
  next.tp = TextOrEmpty(record->Tp);
  next.timeout_ms = record->Timeout;
  next.bandwidth = record->Bandwidth;
  next.first.name = TextOrEmpty(record->User);
  next.first.password = EncodedPasswordBytes(record->Password);
  next.first.key = EntropyBytes(record->Key, record->KeyLength);
  next.second.name = TextOrEmpty(record->SecondUser);
  next.second.password = EncodedPasswordBytes(record->SecondPassword);
  next.second.key = EntropyBytes(record->SecondKey, record->SecondKeyLength);
  next.algorithm = algorithm;
  next.dial = record->DialParams != nullptr;
  next.calling_module = calling_module;
  link_.SetDialParams(record->DialParams, record->DialExtensions);
  link_.SetPhoneBook(TextOrEmpty(record->PhoneBook));
  ScopedLock guard(lock_);
  parameters_ = next;
}

TPlxRemoteServer::Parameters TPlxRemoteServer::CopyParameters() {
  ScopedLock guard(lock_);
  return parameters_;
}

int32_t TPlxRemoteServer::Login(const TPlxServerLoginParams* record) {
  if (record == nullptr) Zantor::ThrowInvalidParameter("parameters", "TPlxRemoteServer::Login");
  ReferencePointer<ClientConnection> pending;
  std::u16string random;
  const Parameters parameters = CopyParameters();
  {
    ScopedLock guard(lock_);
    if (!pending_) return LoggedInConnection() ? kLoginAlreadyLoggedIn : kConnectIdle;
    pending = pending_;
    random = random_;
  }
  struct WipeRandom {
    std::u16string& text;
    ~WipeRandom() { OverwriteText(text); }
  } wipe_random{random};

  LoginRequest request(parameters.tp, parameters.bandwidth, parameters.timeout_ms);
  const bool given_digests = record->DigestMode == PLXDBI_LOGIN_DIGEST_MODE;
  const struct {
    const char16_t* name;
    const char* password;
    const void* key;
    uint32_t key_length;
    Zantor::LoginUser& user;
  } users[] = {{record->User, record->Password, record->Key, record->KeyLength, request.first},
               {record->SecondUser, record->SecondPassword, record->SecondKey, record->SecondKeyLength,
                request.second}};
  for (const auto& given : users) {
    given.user.name = TextOrEmpty(given.name);
    DecodePassword(EncodedPasswordBytes(given.password, kLoginPasswordLimit), EntropyBytes(given.key, given.key_length),
                   given.user.password);
    if (!given_digests) {
      std::u16string digest = LoginDigest(given.user.password, random);
      OverwriteText(given.user.password);
      given.user.password.swap(digest);
    }
  }
  return ApplyLoginResult(pending, LoginWithGivenDigests(pending, request));
}

std::u16string TPlxRemoteServer::GetLoginRandomString() {
  ScopedLock guard(lock_);
  return random_;
}

bool TPlxRemoteServer::Connected(int32_t* reason) {
  const ReferencePointer<ClientConnection> connection = LoggedInConnection();
  int32_t state = -1;
  if (connection && connection->Connection() != nullptr) {
    if (const ReferencePointer<Zantor::ConnectionState> current = connection->Connection()->GetConnectionState()) {
      state = current->State();
    }
  }
  if (reason != nullptr) *reason = state;
  return state == Zantor::ConnectionState::kConnected;
}

void TPlxRemoteServer::Disconnect(int32_t timeout_ms) {
  ConnectThread()->Stop(timeout_ms);
  // Commands sent without an answer have been accepted: they leave before the close.
  ResetConnection(timeout_ms < 0 ? kUnlimitedSendWaitMs : timeout_ms);
  link_.Abort();
}

int32_t TPlxRemoteServer::AcceptLogin(const ReferencePointer<ClientConnection>& connection,
                                      const Zantor::Guid& user_id, int32_t command_version, bool async,
                                      bool internal_switch) {
  ReferencePointer<ClientConnection> previous;
  ReferencePointer<ClientConnection> pending;
  {
    ScopedLock guard(lock_);
    OverwriteText(random_);
    random_.clear();
    pending.MoveAssign(pending_);
    previous = ExchangeLoggedInConnection(connection);
    user_id_ = user_id;
    command_version_ = command_version;
    async_ = async;
    internal_switch_ = internal_switch;
  }
  return kConnectOk;
}

int32_t TPlxRemoteServer::ApplyLoginResult(const ReferencePointer<ClientConnection>& connection,
                                           const Zantor::LoginResult& result) {
  switch (result.result_code) {
    case 0:
      return AcceptLogin(connection, result.user_id, result.command_version, result.async,
                         result.internal_switch != 0);
    case 2:
      return kConnectLogin306;
    case 3:
    case 4:
    case 5:
    case 6:
      return kConnectLogin302;
    case 7:
      return kConnectLogin303;
    case 8:
      return kConnectLogin307;
    case 9:
      return kConnectLogin308;
    case 10:
      return kConnectLogin309;
    case 11:
      return kConnectLogin310;
    case 12:
      return kConnectLogin311;
    default:
      return kConnectRemoteError;
  }
}

int32_t TPlxRemoteServer::AttachConnection(const ReferencePointer<ClientConnection>& connection,
                                           const Zantor::Guid& id, uint32_t value, uint8_t byte, bool async,
                                           bool internal_switch) {
  if (byte == 3) {
    std::lock_guard<std::mutex> guard(g_place_lock);
    if (g_place_holder != nullptr && g_place_holder != this) return kConnectLogin307;
    g_place_holder = this;
  }
  {
    ScopedLock guard(lock_);
    peer_value_ = value;
    peer_byte_ = byte;
  }
  return AcceptLogin(connection, id, 0, async, internal_switch);
}

uint32_t TPlxRemoteServer::PeerValue() {
  ScopedLock guard(lock_);
  return peer_value_;
}

uint8_t TPlxRemoteServer::PeerByte() {
  ScopedLock guard(lock_);
  return peer_byte_;
}

void TPlxRemoteServer::SetPending(const ReferencePointer<ClientConnection>& connection,
                                  const std::u16string& random) {
  ScopedLock guard(lock_);
  pending_ = connection;
  OverwriteText(random_);
  random_ = random;
}

void TPlxRemoteServer::ResetConnection(int32_t send_wait_ms) {
  ReferencePointer<ClientConnection> pending;
  ReferencePointer<ClientConnection> logged_in;
  {
    ScopedLock guard(lock_);
    OverwriteText(random_);
    random_.clear();
    async_ = false;
    internal_switch_ = false;
    user_id_ = Zantor::Guid{};
    command_version_ = 0;
    pending.MoveAssign(pending_);
    logged_in = ExchangeLoggedInConnection({});
  }
  if (logged_in) logged_in->Disconnect(send_wait_ms);
  if (pending) pending->Disconnect(send_wait_ms);
}
