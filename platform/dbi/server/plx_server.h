#pragma once

#include <cstdint>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "framework/base/value_list.h"
#include "framework/comm/client_connection.h"
#include "platform/dbi/server/connect_thread.h"

// The server objects: TDBIServerInterface is what data sets, packets and
// setup objects use of their server; TPlxServer is the object behind every
// server handle, whose virtual operations are the server exports. Operations
// a class does not implement raise EDBI 1000 "Command not implemented: <name>".

class TPlxDataSet;
class TPlxDataPacket;
class CPlxClientSetup;
struct TPlxServerInfo;
struct TPlxDateTimeInfo;
struct TPlxServerConnectParams;
struct TPlxServerLoginParams;
struct TDbeSetArchiveLevelDesc;
struct TPlxDirectoryAccess;
struct TPlxFileOperationResult;
struct TPlxStatisticsCallback;
struct TPlxVCAData;

// Unless the record holds sizeof(TPlxDirectoryAccess) bytes, EDBI 1010 code
// 40 "TPlxRemoteServer::CheckDirectoryAccess: StructSize to small!"; a null
// record holds none.
void CheckDirectoryAccessSize(const TPlxDirectoryAccess* record);

class TDBIServerInterface : public Zantor::ReferenceBaseClass<> {
 public:
  // Each creator first calls RequireConnected. A null name reads as "";
  // null where the server has no setups.
  virtual Zantor::ReferencePointer<TPlxDataSet> CreateDataSet() = 0;
  virtual Zantor::ReferencePointer<TPlxDataPacket> CreateDataPacket() = 0;
  virtual Zantor::ReferencePointer<CPlxClientSetup> CreateClientSetup(const char* name) = 0;
  virtual void GetServerInfo(TPlxServerInfo* record) = 0;
  virtual void GetDateTimeInfo(TPlxDateTimeInfo* record) = 0;
  virtual bool GetMainUserID(Zantor::Guid& out) = 0;
  virtual bool IsLocalConnection() = 0;
  virtual bool IsLocalServer() = 0;

 protected:
  // Connected, or the class's not-connected error.
  virtual void RequireConnected() = 0;
};

// Progress callback of Connect: total is always 1000000000; false cancels.
using TConnectProgressCallback = bool (*)(void* context, uint32_t position, uint32_t total);

class TPlxServer : public TDBIServerInterface {
 public:
  static constexpr uint32_t kProgressTotal = 1000000000;
  static constexpr int kProgressIntervalMs = 50;

  const std::u16string& AliasName() const { return alias_; }

  virtual void RaiseNotConnected() = 0;
  virtual bool SupportsInternalSwitch() { return false; }
  virtual int32_t GetServerCommandVersion() { return 0; }
  virtual void SetOptions(int32_t options);
  virtual void LimitBandwidth(int32_t limit);
  virtual void Ping(int32_t size);
  virtual void CheckDirectoryAccess(TPlxDirectoryAccess* record);
  virtual void DbeFileOperation(TPlxFileOperationResult* result, TPlxStatisticsCallback* callback, int32_t operation,
                                const Zantor::Guid* identifier, const std::u16string& text, int64_t value, int32_t p1,
                                int32_t p2);
  virtual void GetRingBufferStatistics(int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4,
                                       TPlxStatisticsCallback* callback, int32_t p1, int32_t p2, int64_t p3);
  virtual void GetRingBufferStatisticsEx(int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4,
                                         TPlxStatisticsCallback* callback, int32_t p1, int32_t count,
                                         const int32_t* list, int32_t p2);
  virtual void GetMediaChannelStatistics(TPlxStatisticsCallback* callback, int64_t* out, int32_t count,
                                         const int64_t* list);
  virtual void DbeSetArchiveLevel(int32_t count, const TDbeSetArchiveLevelDesc* items);
  virtual Zantor::Buffer::PtrType ReadMetaData(int32_t kind, void* information, int32_t* valid);
  virtual const void* GetLocalMachineInfo(int32_t kind, int32_t* size);
  virtual void SendLocalMachineData(int32_t kind, int32_t size, const void* data, int32_t* out);
  virtual void StoreVCAData(TPlxVCAData* items, int32_t count, uint8_t want_results, uint8_t text_encoding);
  virtual void TransferFile(const std::u16string& local_path, const Zantor::Guid& identifier,
                            const std::u16string& name);
  virtual void FileGroupOperation(const Zantor::Guid& identifier, int32_t value);
  // The record's fields with the resolved encryption algorithm (1 to 3) and
  // the calling module, which only identifies the caller.
  virtual void SetConnectParams(const TPlxServerConnectParams* parameters, int32_t algorithm,
                                uintptr_t calling_module);
  virtual int32_t Login(const TPlxServerLoginParams* parameters);
  virtual std::u16string GetLoginRandomString() { return {}; }
  virtual void SetFileParams(const std::u16string& file_name, const void* key, int32_t key_size);
  // Itself when it is a remote server of at least that command version.
  virtual TPlxServer* GetRemoteServer(int32_t minimum_command_version);
  virtual bool Connected(int32_t* reason) = 0;
  // -1: no limit.
  virtual void Disconnect(int32_t timeout_ms) = 0;

  // Disconnect (-1), start the connect thread for the calling module and
  // report its progress every 50 ms until it ends; returns its result.
  int32_t Connect(TConnectProgressCallback callback, void* context, uintptr_t calling_module = 0);
  // The pollable descriptor of the thread's end event, valid until the next
  // start; it belongs to the thread.
  int ConnectAsync(uintptr_t calling_module = 0);
  // Idle before the first connect; else waits up to the time-out and gives
  // the current result (running while the thread runs).
  int32_t GetConnectResult(int32_t timeout_ms, double* progress);

  // The logged-in connection; requires Connected.
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> GetConnection();
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> OpenLogicalChannel(uint8_t type, const std::string& name,
                                                                               Zantor::ValueList& request,
                                                                               Zantor::ValueList* answer);

 protected:
  // The derived class creates its connect thread and stores it with SetConnectThread.
  explicit TPlxServer(const std::u16string& alias) : alias_(alias) {}
  ~TPlxServer() override = default;

  void SetConnectThread(TCustomConnectThread* thread) { connect_thread_ = thread; }
  // GetRemoteServer of a remote server: itself from that command version on,
  // else EDBI 1000 "Command not implemented: Server command version too old.".
  TPlxServer* RemoteServerOfVersion(int32_t minimum_command_version);
  TCustomConnectThread* ConnectThread() const { return connect_thread_.Get(); }
  void RequireConnected() override;
  // The final release disconnects (-1) first.
  void OnFinalRelease() override;

  // The logged-in connection of a remote server (null otherwise), read and
  // replaced under a lock of its own.
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> LoggedInConnection() const;
  // Stores `connection` and gives the one it replaces.
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> ExchangeLoggedInConnection(
      const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection);

 private:
  mutable Zantor::CriticalSection connection_lock_{1000};
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> connection_;
  std::u16string alias_;
  Zantor::ReferencePointer<TCustomConnectThread> connect_thread_;
};
