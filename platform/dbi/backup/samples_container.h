#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/columns.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/include/PlxDBI.h"

class TInternalBackupStatus;

// One samples call's query: the caller's data set, two packets filled in
// turn and the Samples column map checked against the data set.
class TSamplesDataSetContainer {
 public:
  // Opens the data set when it is closed (and closes it again at the end);
  // registers as the session's running samples query.
  TSamplesDataSetContainer(TPlxDataSet& data_set, TInternalBackupStatus& session);
  // Waits up to 10 s for each packet's transfer; errors are logged.
  ~TSamplesDataSetContainer();
  TSamplesDataSetContainer(const TSamplesDataSetContainer&) = delete;
  TSamplesDataSetContainer& operator=(const TSamplesDataSetContainer&) = delete;

  // The Samples column check over the data set; false when a required column is missing.
  bool Initialize();
  // Starts the fetch of the rows after `from` into packet i.
  void Start(int i, const TPlxBookmark& from);
  // Waits without end; false when the wait failed. An error of the transfer is raised.
  bool Await(int i);

  Zantor::ReferencePointer<TPlxDataSet> DataSet;
  TInternalBackupStatus& Session;
  bool OpenedHere = false;
  Zantor::ReferencePointer<TPlxDataPacket> Packets[2];
  TPlxDataPacketState State{};
  TPlxFetchParams FetchLimits{};
  std::vector<TBackupColumnDesc> Columns;
};
