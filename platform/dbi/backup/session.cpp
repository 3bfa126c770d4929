#include "platform/dbi/backup/session.h"

#include <cstring>
#include <exception>
#include <mutex>

#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/writer_io.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/server/plx_server.h"

namespace {

struct TSessionDescriptor {
  uint8_t Bytes[kSessionDescriptorSize] = {};
  explicit TSessionDescriptor(TDBIServerInterface& source) {
    const uint32_t size = kSessionDescriptorSize;
    std::memcpy(Bytes, &size, sizeof size);
    source.GetServerInfo(reinterpret_cast<TPlxServerInfo*>(Bytes));
  }
};

Zantor::Guid SessionUser(TDBIServerInterface& source) {
  Zantor::Guid user{};
  if (!source.GetMainUserID(user)) user = Zantor::Guid{};
  return user;
}

}  // namespace

TInternalBackupStatus::TInternalBackupStatus(TZBKBackupWriter& writer, TDBIServerInterface& source,
                                             const TBackupPrivacyOptions& options)
    : Writer(writer),
      Source(&source),
      Cluster(writer, writer.Header, TSessionDescriptor(source).Bytes),
      Privacy(&source, source.CreateClientSetup(nullptr).Get(), SessionUser(source), options, &writer.ShrinkModes),
      Records(Cluster, source) {
  Records.Privacy = &Privacy;
  {
    const std::lock_guard<std::recursive_mutex> hold(writer.LimitsLock);
    Records.MaxBytesPerSecond = writer.MaxBytesPerSecond;
  }
  Records.RegisterVcaTime = [this](uint64_t channel_id, uint64_t ticks) { VcaTimes.Register(channel_id, ticks); };
  Cluster.WriteVcaData = [this] { DoWriteVCAData(); };
  Cluster.Throttle = [this] { Writer.Throttle(); };
}

TInternalBackupStatus::~TInternalBackupStatus() {
  const char* operation = "TInternalBackupStatus::~TInternalBackupStatus";
  try {
    Cluster.EndCluster(true);
    Cluster.BeginNextRun();  // waits for the blob buffers and the slots
  } catch (const std::exception& error) {
    BWErrorOut(error, operation);
  } catch (...) {
    BWErrorOut(operation);
  }
}

bool TInternalBackupStatus::InitializeContainers() {
  const bool initialized = Records.InitializeContainers();
  const auto& columns = Records.VCAData.Columns();
  VcaTimes.Enabled = !columns.empty() && columns[0].Type == kServerTypeInt64;
  return initialized;
}

void TInternalBackupStatus::DoWriteVCAData() {
  const char* operation = "TInternalBackupStatus::DoWriteVCAData";
  try {
    const std::string statement = VcaTimes.BuildQuery();
    if (!statement.empty()) Records.VCAData.WriteRecords(statement, Records, &VcaDataIds);
  } catch (const std::exception& error) {
    BWErrorOut(error, operation);
  } catch (...) {
    BWErrorOut(operation);
  }
}
