#include "platform/dbi/server/plx_server.h"

#include <chrono>
#include <thread>

#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/include/PlxDBI.h"

using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;

void CheckDirectoryAccessSize(const TPlxDirectoryAccess* record) {
  if (record == nullptr || record->Size < sizeof(TPlxDirectoryAccess)) {
    throw EDBI("TPlxRemoteServer::CheckDirectoryAccess: StructSize to small!", 40, kDBIClassInvalidParameter);
  }
}

void TPlxServer::SetOptions(int32_t) { RaiseNotImplemented("SetOptions"); }
void TPlxServer::LimitBandwidth(int32_t) { RaiseNotImplemented("LimitBandwidth"); }
void TPlxServer::Ping(int32_t) { RaiseNotImplemented("Ping"); }
void TPlxServer::CheckDirectoryAccess(TPlxDirectoryAccess*) { RaiseNotImplemented("CheckDirectoryAccess"); }
void TPlxServer::DbeFileOperation(TPlxFileOperationResult*, TPlxStatisticsCallback*, int32_t, const Zantor::Guid*,
                                  const std::u16string&, int64_t, int32_t, int32_t) {
  RaiseNotImplemented("DbeFileOperation");
}
void TPlxServer::GetRingBufferStatistics(int32_t*, int32_t*, int32_t*, int64_t*, TPlxStatisticsCallback*, int32_t,
                                         int32_t, int64_t) {
  RaiseNotImplemented("GetRingBufferStatistics");
}
void TPlxServer::GetRingBufferStatisticsEx(int32_t*, int32_t*, int32_t*, int64_t*, TPlxStatisticsCallback*, int32_t,
                                           int32_t, const int32_t*, int32_t) {
  RaiseNotImplemented("GetRingBufferStatisticsEx");
}
void TPlxServer::GetMediaChannelStatistics(TPlxStatisticsCallback*, int64_t*, int32_t, const int64_t*) {
  RaiseNotImplemented("GetMediaChannelStatistics");
}
void TPlxServer::DbeSetArchiveLevel(int32_t, const TDbeSetArchiveLevelDesc*) {
  RaiseNotImplemented("DbeSetArchiveLevel");
}
Zantor::Buffer::PtrType TPlxServer::ReadMetaData(int32_t, void*, int32_t*) { RaiseNotImplemented("ReadMetaData"); }
const void* TPlxServer::GetLocalMachineInfo(int32_t, int32_t*) { RaiseNotImplemented("GetLocalMachineInfo"); }
void TPlxServer::SendLocalMachineData(int32_t, int32_t, const void*, int32_t*) {
  RaiseNotImplemented("SendLocalMachineData");
}
void TPlxServer::StoreVCAData(TPlxVCAData*, int32_t, uint8_t, uint8_t) { RaiseNotImplemented("StoreVCAData"); }
void TPlxServer::TransferFile(const std::u16string&, const Zantor::Guid&, const std::u16string&) {
  RaiseNotImplemented("TransferFile");
}
void TPlxServer::FileGroupOperation(const Zantor::Guid&, int32_t) { RaiseNotImplemented("FileGroupOperation"); }
void TPlxServer::SetConnectParams(const TPlxServerConnectParams*, int32_t, uintptr_t) {
  RaiseNotImplemented("SetConnectParams");
}
int32_t TPlxServer::Login(const TPlxServerLoginParams*) { RaiseNotImplemented("Login"); }
void TPlxServer::SetFileParams(const std::u16string&, const void*, int32_t) { RaiseNotImplemented("SetFileParams"); }
TPlxServer* TPlxServer::GetRemoteServer(int32_t) { RaiseNotImplemented(kTextRemoteDatabaseRequired); }

TPlxServer* TPlxServer::RemoteServerOfVersion(int32_t minimum_command_version) {
  if (GetServerCommandVersion() < minimum_command_version) RaiseNotImplemented(kTextCommandVersionTooOld);
  return this;
}

void TPlxServer::RequireConnected() {
  if (!Connected(nullptr)) RaiseNotConnected();
}

void TPlxServer::OnFinalRelease() { Disconnect(-1); }

int32_t TPlxServer::Connect(TConnectProgressCallback callback, void* context, uintptr_t calling_module) {
  Disconnect(-1);
  TCustomConnectThread& thread = *connect_thread_;
  thread.Start(this, calling_module);
  bool ended = false;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(kProgressIntervalMs));
    const double percent = thread.GetProgressPercent();
    bool go_on = true;
    if (callback != nullptr) {
      try {
        go_on = callback(context, static_cast<uint32_t>(percent * 10000000.0), kProgressTotal);
      } catch (...) {
        DBIErrorOut("CallConnectProgress: (...) exception occurred.");
      }
    }
    if (!go_on) thread.Thread::Stop();
    ended = thread.EndEvent()->Wait(0);
  } while (!ended);
  return thread.Result();
}

int TPlxServer::ConnectAsync(uintptr_t calling_module) {
  Disconnect(-1);
  connect_thread_->Start(this, calling_module);
  return connect_thread_->EndEvent()->fd();
}

int32_t TPlxServer::GetConnectResult(int32_t timeout_ms, double* progress) {
  TCustomConnectThread& thread = *connect_thread_;
  if (thread.StartCount() == 0) return kConnectIdle;
  thread.EndEvent()->Wait(timeout_ms);
  if (progress != nullptr) *progress = thread.GetProgressPercent();
  return thread.Result();
}

ReferencePointer<ClientConnection> TPlxServer::GetConnection() {
  RequireConnected();
  return LoggedInConnection();
}

ReferencePointer<ClientConnection> TPlxServer::LoggedInConnection() const {
  Zantor::ScopedLock guard(connection_lock_);
  return connection_;
}

ReferencePointer<ClientConnection> TPlxServer::ExchangeLoggedInConnection(
    const ReferencePointer<ClientConnection>& connection) {
  ReferencePointer<ClientConnection> next = connection;
  Zantor::ScopedLock guard(connection_lock_);
  ReferencePointer<ClientConnection> previous;
  previous.MoveAssign(connection_);
  connection_.MoveAssign(next);
  return previous;
}

ReferencePointer<ClientConnection> TPlxServer::OpenLogicalChannel(uint8_t type, const std::string& name,
                                                                  Zantor::ValueList& request,
                                                                  Zantor::ValueList* answer) {
  ReferencePointer<ClientConnection> connection = GetConnection();
  if (!connection) throw Zantor::Client::ClientLogicalChannelException();
  return connection->OpenLogicalChannel(type, name, request, answer);
}
