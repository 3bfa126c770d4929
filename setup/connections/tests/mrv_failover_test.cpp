// The IP camera failover pairs the setup program asks of the running server:
// one query per index, the rows of the failover answers, the end at the first
// query that fails or answer that is not a failover answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "setup/connections/mrv_failover.h"

namespace {

using namespace TaviAPI_Namespace;

std::vector<uint8_t> Bytes(CTaviMessage* message) {
  std::vector<uint8_t> bytes(2048);
  int32_t error = 0;
  int32_t used = 0;
  EXPECT_TRUE(CTaviMessage::WriteBinary(message, bytes.data(), static_cast<int32_t>(bytes.size()), error, used));
  message->Release();
  bytes.resize(static_cast<size_t>(used));
  return bytes;
}

std::vector<uint8_t> Pair(int32_t index, const char* ip, const char* dvr, int32_t first, int32_t second,
                          const char* secondDvr) {
  return Bytes(new CSAIPFailoverInfo(index, dvr, 11, first, "t2", "t3", secondDvr, 12, second, "t5", "t6", ip, true));
}

TEST(MrvFailover, RowsComeFromTheAnswersUntilTheFirstThatIsNone) {
  const std::vector<uint8_t> pairs[] = {Pair(0, "192.0.2.1", "M1", 1, 0, ""), Pair(1, "192.0.2.2", "M2", 2, 3, "M3")};
  const std::vector<uint8_t> otherAnswer = Bytes(new CSQGetIPFailoverInfo(5));  // a query, not an answer
  struct {
    const char* name;
    int answered;  // answers before the end
    int ending;    // 0 no answer, 1 a send that fails, 2 the wrong message, 3 bytes that are no message
  } cases[] = {{"unanswered", 2, 0}, {"send fails", 2, 1}, {"wrong message", 1, 2}, {"garbage", 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> indexes;
    const auto rows = QueryMrvFailoverPairs([&](const uint8_t* query, int32_t size, std::vector<uint8_t>& answer) {
      int32_t error = 0;
      int32_t used = 0;
      CTaviMessage* sent = CTaviMessage::CreateFromBinary(query, size, error, used);
      EXPECT_NE(sent, nullptr);
      auto* asked = dynamic_cast<CSQGetIPFailoverInfo*>(sent);
      EXPECT_NE(asked, nullptr);
      const int32_t index = asked != nullptr ? asked->Index() : -1;
      if (sent != nullptr) sent->Release();
      indexes.push_back(index);
      if (index < c.answered) {
        answer = pairs[index];
        return true;
      }
      switch (c.ending) {
        case 0: answer.clear(); return true;
        case 1: return false;
        case 2: answer = otherAnswer; return true;
        default: answer = {0xFF, 0x01, 0x02}; return true;
      }
    });
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.answered));
    EXPECT_EQ(indexes.size(), static_cast<size_t>(c.answered + 1)) << "one query past the last answer";
    for (size_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(indexes[i], static_cast<int32_t>(i));
    if (c.answered == 2) {
      EXPECT_EQ(rows[0].PrimaryIp, "192.0.2.1");
      EXPECT_EQ(rows[0].PrimaryDvr, "M1");
      EXPECT_EQ(rows[0].PrimaryChannel, 1);
      EXPECT_EQ(rows[0].SecondaryChannel, 0);
      EXPECT_EQ(rows[0].SecondaryDvr, "");
      EXPECT_EQ(rows[1].SecondaryChannel, 3);
      EXPECT_EQ(rows[1].SecondaryDvr, "M3");
    }
  }
}

TEST(MrvFailover, WithoutASetupConnectionNothingIsAsked) { EXPECT_TRUE(QueryMrvFailoverPairs().empty()); }

}  // namespace
