/*
 * Runs writer sessions against a scripted source and checks what they refuse, what they ask the
 * source for and what they leave behind. InitializeSession starts a session, sample rows go in
 * through its Samples container, and FinalizeSession ends it and sends the outstanding VCAData
 * query. The source keeps its requests, from which the statements for one table are picked out. A
 * test that needs a different source changes the scripted tables before InitializeSession, because
 * that call examines them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/backup/session.h"
#include "platform/dbi/backup/tests/backup_session_fixture.h"

namespace {

using namespace scripted;

// 2024-03-05 10:00:00 UTC in milliseconds since 1601.
constexpr uint64_t kTenOClockMs = 11644473600000ULL + 1709632800000ULL;

// `seconds` counts from 10:00:00 UTC with no bias, so 150 falls in the minute 10:02.
Row Sample(int64_t sample_id, int64_t channel, uint64_t seconds) {
  return {{"SampleID", I64(sample_id)}, {"ChannelID", I64(channel)},
          {"TimeStamp", I64(sample_id)}, {"Time", Time(kTenOClockMs + seconds * 1000, 0)},
          {"MediaClass", U8(2)},        {"SampleData", Blob(Bytes(40, 0xCD))}};
}

class WriterSession : public backup_test::BackupSession {
 protected:
  WriterSession() { writer_->Header = header_; }

  // The rows written through the session's Samples container, as the samples call does.
  void WriteThroughSession(const std::vector<Row>& rows) {
    // A key of 0 would mean that the row was not stored.
    for (uint64_t key : WriteSamples(rows, &writer_->CurrentSession()->Records)) EXPECT_NE(key, 0u);
  }

  std::vector<std::string> StatementsOf(const std::string& table) const {
    std::vector<std::string> out;
    for (const Request& request : source_->requests) {
      if (request.table == table) out.push_back(request.statement);
    }
    return out;
  }
};

TEST_F(WriterSession, MissingRequiredColumnsRaiseAndLeaveNoSession) {
  AlterColumn("Events", "StopHintID", 0);
  try {
    writer_->InitializeSession(*source_, {});
    ADD_FAILURE() << "no exception";
  } catch (const Zantor::ZantorException& error) {
    EXPECT_EQ(error.Message(), "Internal error in InitializeSession: Required sql fields missing.");
  }
  // The required columns are checked before a session is kept, so the failed start leaves none to
  // finalize.
  EXPECT_EQ(writer_->CurrentSession(), nullptr);
}

TEST_F(WriterSession, DataSetsOfAnotherSourceOrNoSessionGiveOne) {
  Zantor::ReferencePointer<TPlxDataSet> data_set = source_->CreateDataSet();
  std::vector<uint8_t> resume{9, 9};
  const uint8_t given[3] = {1, 2, 3};
  EXPECT_EQ(writer_->StoreSamplesDataSet(*data_set, {3, given}, nullptr, nullptr, &resume), kStoreNoSession);
  // The call is refused, yet the resume bytes are replaced by the given ones. The earlier {9, 9}
  // shows that nothing old remains.
  EXPECT_EQ(resume, (std::vector<uint8_t>{1, 2, 3}));
  writer_->InitializeSession(*source_, {});
  ASSERT_NE(writer_->CurrentSession(), nullptr);
  // The scripted data set belongs to no server, so not to the session's source.
  EXPECT_EQ(writer_->StoreSamplesDataSet(*data_set, {}, nullptr, nullptr, &resume), kStoreNoSession);
  EXPECT_TRUE(resume.empty());
  writer_->FinalizeSession();
  EXPECT_EQ(writer_->CurrentSession(), nullptr);
}

TEST_F(WriterSession, TheLastClusterQueriesTheVcaRowsOfTheWrittenMinutes) {
  writer_->InitializeSession(*source_, {});
  ASSERT_TRUE(writer_->CurrentSession()->VcaTimes.Enabled);
  WriteThroughSession({Sample(1, 5, 10), Sample(2, 5, 50), Sample(3, 6, 150)});
  // Samples 1 and 2 are both in minute 10:00 on channel 5 and share one term. Sample 3, at 150
  // seconds, gives channel 6 the minute 10:02. Each term ends before the next minute, and the WITH
  // part spans both channels and the whole time from 10:00 to 10:03.
  writer_->FinalizeSession();
  EXPECT_EQ(StatementsOf("VCAData"),
            std::vector<std::string>{
                "where(VCAData.ChannelID=5 and UTC(VCAData.EndTime)>=\"2024/03/05 10:00\" and "
                "UTC(VCAData.StartTime)<\"2024/03/05 10:01\")"
                "or(VCAData.ChannelID=6 and UTC(VCAData.EndTime)>=\"2024/03/05 10:02\" and "
                "UTC(VCAData.StartTime)<\"2024/03/05 10:03\")"
                " with VCAData.ChannelID between[5,6] and UTC(VCAData.EndTime)>=\"2024/03/05 10:00\" and "
                "UTC(VCAData.StartTime)<\"2024/03/05 10:03\""});
}

TEST_F(WriterSession, ASourceWithoutVcaDataQueriesNone) {
  // Set before the session starts, since that is when VcaTimes.Enabled is decided. The samples are
  // still written without it.
  Table("VCAData").open_fails = true;
  writer_->InitializeSession(*source_, {});
  ASSERT_NE(writer_->CurrentSession(), nullptr);
  EXPECT_FALSE(writer_->CurrentSession()->VcaTimes.Enabled);
  WriteThroughSession({Sample(1, 5, 10)});
  writer_->FinalizeSession();
  EXPECT_TRUE(StatementsOf("VCAData").empty());
}

}  // namespace
