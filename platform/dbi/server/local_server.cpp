/*
 * Opens a local file on a connect thread and serves its reader to the data sets, packets and
 * information calls. Execute runs OpenLocalFile, which tries the backup layouts and then the card
 * image, and stores the reader and summary on success. lock_ guards the file name, decrypter,
 * reader and summary, and the getters return copies or references taken under it. SetFileParams
 * has to come before the connect that should use its values.
 */
#include "platform/dbi/server/local_server.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "framework/base/exception.h"
#include "framework/base/huge_stream.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/card/card_reader.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/data/local_data_set.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/server/local_machine_records.h"

using Zantor::ReferencePointer;
using Zantor::ScopedLock;

void TLocalConnectThread::Execute() {
  // The reader of an earlier connect goes first, so a failed open cannot leave the old file in
  // use.
  server_.ReleaseReader();
  int32_t result = kConnectLocal101;
  try {
    result = server_.OpenLocalFile(*this);
  } catch (const Zantor::SystemException&) {
    result = kConnectLocal201;
  } catch (...) {
    result = kConnectLocal101;
  }
  // A stop may arrive after the open has already stored its reader, so even a successful result is
  // withdrawn.
  if (StopRequested()) {
    server_.ReleaseReader();
    result = kConnectCancelled;
  }
  SetResult(result);
}

TPlxLocalServer::TPlxLocalServer(const std::u16string& alias) : TPlxLocalServer(alias, nullptr) {}

// A null thread means the standard one is created. thread_ holds a reference to either, and the
// base class is given the raw pointer.
TPlxLocalServer::TPlxLocalServer(const std::u16string& alias, TLocalConnectThread* thread)
    : TPlxServer(alias), TLocalSqlAccess(alias.c_str()), thread_(thread != nullptr ? thread : new TLocalConnectThread(*this)) {
  SetConnectThread(thread_.Get());
}

ReferencePointer<TPlxDataSet> TPlxLocalServer::CreateDataSet() {
  RequireConnected();
  return ReferencePointer<TPlxDataSet>(new TPlxLocalDataSet(this, this));
}

ReferencePointer<TPlxDataPacket> TPlxLocalServer::CreateDataPacket() {
  RequireConnected();
  return ReferencePointer<TPlxDataPacket>(new TPlxLocalDataPacket(FileReader().Get(), this));
}

ReferencePointer<CPlxClientSetup> TPlxLocalServer::CreateClientSetup(const char*) { return nullptr; }

void TPlxLocalServer::GetServerInfo(TPlxServerInfo* record) {
  RequireConnected();
  uint8_t filled[kLocalServerInfoSize];
  FillServerInfoRecord(filled);
  // The caller's size limits the copy: with 96 it receives the header, identifier and system
  // information, but no memory status.
  const uint32_t size = std::min(record->Size, kLocalServerInfoSize);
  std::memcpy(filled, &size, sizeof size);
  if (const ReferencePointer<TDBILocalDevice> reader = FileReader()) {
    uint8_t identifier[16] = {};
    bool flag = false;
    // Without an identity the flag and identifier keep the zeros of the filled record.
    if (reader->GetFileIdentity(identifier, flag)) {
      filled[kLocalServerInfoFlagAt] = flag ? 1 : 0;
      std::memcpy(filled + kLocalServerInfoIdentifierAt, identifier, sizeof identifier);
    }
  }
  std::memcpy(record, filled, size);
}

void TPlxLocalServer::GetDateTimeInfo(TPlxDateTimeInfo* record) {
  // A record too small for its own size field is left untouched.
  if (record->Size < sizeof(uint32_t)) return;
  uint8_t filled[kLocalDateTimeInfoSize];
  FillDateTimeRecord(filled, record->Size);
  const uint32_t size = std::min(record->Size, kLocalDateTimeInfoSize);
  record->Size = size;
  std::memcpy(reinterpret_cast<uint8_t*>(record) + sizeof(uint32_t), filled + sizeof(uint32_t),
              size - sizeof(uint32_t));
}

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
  return static_cast<bool>(decrypter_);
}

// The caller gets its own reference, so a Disconnect on another thread cannot destroy the reader
// while it is in use.
ReferencePointer<TDBILocalDevice> TPlxLocalServer::FileReader() {
  ScopedLock guard(lock_);
  return reader_;
}

TBackupSummary TPlxLocalServer::FileInformation() {
  ScopedLock guard(lock_);
  return information_;
}

void TPlxLocalServer::ReleaseReader() {
  // Declared before the guard and therefore destroyed after it: if this was the last reference,
  // the reader is torn down with lock_ already free.
  ReferencePointer<TDBILocalDevice> released;
  ScopedLock guard(lock_);
  released.MoveAssign(reader_);
}

void TPlxLocalServer::SetFileParams(const std::u16string& file_name, const void* key, int32_t key_size) {
  ReferencePointer<TDBIDecrypter> next;
  // A negative key size counts as 0. The decrypter is built before lock_ is taken, which keeps the
  // locked part short.
  if (key != nullptr) next = new TDBIDecrypter(key, static_cast<uint32_t>(std::max(key_size, 0)));
  ScopedLock guard(lock_);
  file_name_ = file_name;
  decrypter_ = next;
}

Zantor::Buffer::PtrType TPlxLocalServer::ReadMetaData(int32_t kind, void* information, int32_t* valid) {
  // Set before the connection check, so the caller finds 1 even when that check throws.
  if (valid != nullptr) *valid = 1;
  RequireConnected();
  const ReferencePointer<TDBILocalDevice> reader = FileReader();
  uint8_t identifier[16] = {};
  bool checksum_ok = true;
  Zantor::Buffer::PtrType block;
  if (reader) {
    // The two backup layouts are separate instantiations of the reader template, so each needs its
    // own cast. Backups only distinguish zero from non-zero kinds; the card reader gets the number
    // itself.
    if (auto* backup = dynamic_cast<TZBKBackupReader<TPlxFactory>*>(reader.Get())) {
      block = backup->ReadAttachedBlock(kind != 0, identifier, checksum_ok);
    } else if (auto* older = dynamic_cast<TZBKBackupReader<TMrvFactory>*>(reader.Get())) {
      block = older->ReadAttachedBlock(kind != 0, identifier, checksum_ok);
    } else if (auto* card = dynamic_cast<CorvaneCard::TPlxCardReader*>(reader.Get())) {
      block = card->ReadAttachedBlock(static_cast<uint32_t>(kind), identifier, checksum_ok);
    }
  }
  if (information != nullptr) {
    auto* out = static_cast<uint8_t*>(information);
    // The caller's buffer must hold at least 32 bytes.
    std::memset(out, 0, 32);
    std::memcpy(out, identifier, sizeof identifier);
  }
  // Becomes 0 only when a reader reports a bad checksum; a missing block alone does not change it.
  if (valid != nullptr) *valid = checksum_ok ? 1 : 0;
  return block;
}

bool TPlxLocalServer::Connected(int32_t* reason) {
  if (reason != nullptr) *reason = -1;
  {
    // The reader is stored before the thread sets its result, so both are tested. The guard ends
    // before the thread is asked, so lock_ is not held during that call.
    ScopedLock guard(lock_);
    if (!reader_) return false;
  }
  return ConnectThread()->Result() == kConnectOk;
}

void TPlxLocalServer::Disconnect(int32_t timeout_ms) {
  // The event goes first so that running queries end. The thread is stopped before the reader is
  // released, because an open still running could store a new one.
  stop_.Set();
  ConnectThread()->Stop(timeout_ms);
  ReleaseReader();
}

int32_t TPlxLocalServer::OpenLocalFile(TLocalConnectThread& thread) {
  stop_.Reset();
  ReferencePointer<Zantor::THugeFileStream> stream(new Zantor::THugeFileStream());
  stream->SetFileName(FileName());
  if (stream->Open(Zantor::kGenericRead, Zantor::kFileShareRead | Zantor::kFileShareDelete, Zantor::kOpenExisting,
                   0) != 0) {
    return kConnectLocal204;
  }
  struct stat status {};
  // A directory can be opened for reading on Linux, so it has to be refused explicitly.
  if (fstat(stream->Handle(), &status) != 0 || S_ISDIR(status.st_mode)) return kConnectLocal204;
  thread.SetProgressMax(stream->Size());
  ReferencePointer<TDBIDecrypter> decrypter;
  {
    ScopedLock guard(lock_);
    // The local reference keeps this decrypter alive if SetFileParams replaces it during the open.
    decrypter = decrypter_;
  }
  ReferencePointer<TDBILocalDevice> reader;
  TBackupSummary information;
  int32_t result = OpenBackupFile(reader, &Catalog(), stream.Get(), decrypter.Get(), &thread, &information);
  // Only this result passes the file on to the card reader; any other outcome of the backup
  // attempt is final.
  if (result == kConnectLocal202) {
    result = CorvaneCard::OpenCardFile(reader, &Catalog(), stream.Get(), decrypter.Get(), &thread, &information);
  }
  if (result == kConnectOk) {
    // Reader and summary change under one lock, and only on success, so a failed open publishes
    // neither.
    ScopedLock guard(lock_);
    reader_ = reader;
    information_ = information;
  }
  return result;
}
