#include "platform/dbi/backup/samples_container.h"

#include <exception>

#include "framework/base/critical_section.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/containers.h"
#include "platform/dbi/backup/session.h"
#include "platform/dbi/server/plx_server.h"

namespace {
constexpr int32_t kPacketWaitMs = 10000;
}  // namespace

TSamplesDataSetContainer::TSamplesDataSetContainer(TPlxDataSet& data_set, TInternalBackupStatus& session)
    : DataSet(&data_set), Session(session) {
  Packets[0] = session.Source->CreateDataPacket();
  Packets[1] = session.Source->CreateDataPacket();
  State.PendingTransfer = TPlxDataPacket::kNoTransfer;
  FetchLimits = BackupFetchParams(kBulkRows, BulkBytesPerPacket(session.Records.MaxBytesPerSecond), kBulkThirdLimit);
  {
    Zantor::ScopedLock guard(data_set.Lock());
    if (data_set.OpenHandle() == 0) {
      data_set.Open(0);
      OpenedHere = true;
    }
  }
  session.ActiveSamples = this;
}

TSamplesDataSetContainer::~TSamplesDataSetContainer() {
  const char* operation = "TSamplesDataSetContainer::~TSamplesDataSetContainer";
  try {
    for (auto& packet : Packets) {
      if (packet && packet->PendingTransfer() != TPlxDataPacket::kNoTransfer) {
        TPlxDataPacketState state{};
        if (!packet->WaitForTransfer(state, kPacketWaitMs)) packet->Reset(kPacketWaitMs);
      }
    }
  } catch (const std::exception& error) {
    BWErrorOut(error, operation);
  } catch (...) {
    BWErrorOut(operation);
  }
  Session.ActiveSamples = nullptr;
  try {
    if (OpenedHere) DataSet->DoClose();
  } catch (const std::exception& error) {
    BWErrorOut(error, operation);
  } catch (...) {
    BWErrorOut(operation);
  }
}

bool TSamplesDataSetContainer::Initialize() { return CheckBackupColumns(kKindSamples, *DataSet, Columns); }

void TSamplesDataSetContainer::Start(int i, const TPlxBookmark& from) {
  Packets[i]->Fetch(*DataSet, kStatementUtf8, "", 0, &FetchLimits, from);
}

bool TSamplesDataSetContainer::Await(int i) { return Packets[i]->WaitForTransfer(State, -1); }
