#pragma once

#include <cstdint>

#include "framework/base/reference.h"
#include "platform/dbi/backup/cluster_writer.h"
#include "platform/dbi/backup/containers.h"
#include "platform/dbi/backup/id_set.h"
#include "platform/dbi/backup/privacy_session.h"
#include "platform/dbi/backup/vca_query.h"

class TZBKBackupWriter;
class TDBIServerInterface;
class TSamplesDataSetContainer;

// Everything a backup session writes with, from InitializeSession to the
// session's finish: the cluster part, the channel states, the six table
// containers and the video analysis minutes.
class TInternalBackupStatus {
 public:
  // Reads the session descriptor (first word 512), the setup reader and the
  // user from the source; the hooks of the cluster part are filled.
  TInternalBackupStatus(TZBKBackupWriter& writer, TDBIServerInterface& source, const TBackupPrivacyOptions& options);
  // Closes the last cluster and waits for every write; errors are logged.
  ~TInternalBackupStatus();
  TInternalBackupStatus(const TInternalBackupStatus&) = delete;
  TInternalBackupStatus& operator=(const TInternalBackupStatus&) = delete;

  // The containers in the order Samples, Events, EventData, VCAData,
  // EventTypes, MediaChannels; false at the first failure. The minute
  // collector runs when VCAData has a 64-bit DataID.
  bool InitializeContainers();
  // The VCAData rows of the minutes written since the last cluster; errors are logged.
  void DoWriteVCAData();
  const uint8_t* SessionDescriptor() const { return Cluster.SessionDescriptor; }

  TZBKBackupWriter& Writer;
  Zantor::ReferencePointer<TDBIServerInterface> Source;
  TBackupClusterWriter Cluster;
  TBackupPrivacySession Privacy;
  TBackupRecordContext Records;
  TVcaTimeCollector VcaTimes;
  TIdSet VcaDataIds;
  TSamplesDataSetContainer* ActiveSamples = nullptr;
};
