#include "platform/dbi/server/local_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/data/dbi_errors.h"

using Zantor::ReferencePointer;
using Zantor::ScopedLock;

void TLocalConnectThread::Execute() {
  int32_t result = kConnectLocal101;
  try {
    result = server_.OpenLocalFile(*this);
  } catch (const Zantor::SystemException&) {
    result = kConnectLocal201;
  } catch (...) {
    result = kConnectLocal101;
  }
  if (StopRequested()) result = kConnectCancelled;
  SetResult(result);
}

TPlxLocalServer::TPlxLocalServer(const std::u16string& alias)
    : TPlxServer(alias), thread_(new TLocalConnectThread(*this)) {
  SetConnectThread(thread_.Get());
}

ReferencePointer<TPlxDataSet> TPlxLocalServer::CreateDataSet() {
  RequireConnected();
  RaiseNotImplemented("CreateDataSet");
}

ReferencePointer<TPlxDataPacket> TPlxLocalServer::CreateDataPacket() {
  RequireConnected();
  RaiseNotImplemented("CreateDataPacket");
}

ReferencePointer<CPlxClientSetup> TPlxLocalServer::CreateClientSetup(const char*) {
  RequireConnected();
  // A local file has no setup (null), once setup objects exist.
  RaiseNotImplemented("CreateClientSetup");
}

void TPlxLocalServer::GetServerInfo(TPlxServerInfo*) {
  RequireConnected();
  RaiseNotImplemented("GetServerInfo");
}

void TPlxLocalServer::GetDateTimeInfo(TPlxDateTimeInfo*) { RaiseNotImplemented("GetDateTimeInfo"); }

bool TPlxLocalServer::GetMainUserID(Zantor::Guid& out) {
  out = Zantor::Guid{};
  return false;
}

void TPlxLocalServer::RaiseNotConnected() { throw EDBINotConnected(AliasName(), FileName()); }

std::u16string TPlxLocalServer::FileName() {
  ScopedLock guard(lock_);
  return file_name_;
}

bool TPlxLocalServer::HasDecryptionKey() {
  ScopedLock guard(lock_);
  return !key_.Empty();
}

void TPlxLocalServer::SetFileParams(const std::u16string& file_name, const void* key, int32_t key_size) {
  const WipedBytes next = key != nullptr && key_size > 0 ? WipedBytes(key, static_cast<size_t>(key_size)) : WipedBytes();
  ScopedLock guard(lock_);
  file_name_ = file_name;
  key_ = next;
}

Zantor::Buffer::PtrType TPlxLocalServer::ReadMetaData(int32_t, void*, int32_t* valid) {
  if (valid != nullptr) *valid = 1;
  RequireConnected();
  RaiseNotImplemented("ReadMetaData");
}

bool TPlxLocalServer::Connected(int32_t* reason) {
  if (reason != nullptr) *reason = -1;
  // Connected means a file reader holds the open file; none is built in yet.
  return false;
}

void TPlxLocalServer::Disconnect(int32_t timeout_ms) {
  stop_.Set();
  ConnectThread()->Stop(timeout_ms);
}

int32_t TPlxLocalServer::OpenLocalFile(TLocalConnectThread& thread) {
  stop_.Reset();
  const std::string path = Zantor::WideToUtf8(FileName());
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return kConnectLocal204;
  struct stat status {};
  const bool readable = fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
  ::close(descriptor);
  if (!readable) return kConnectLocal204;
  thread.SetProgressMax(static_cast<uint64_t>(status.st_size));
  // No reader kind recognises the file: the backup readers' "not a backup file".
  return kConnectLocal202;
}
