// The IP camera failover pairs that the running server reports, asked through
// the setup connection one index after the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One pair of the IP camera failover list, as the running server reports it.
struct TMrvFailoverRow {
  std::string PrimaryIp;
  std::string PrimaryDvr;
  int32_t PrimaryChannel = 0;
  int32_t SecondaryChannel = 0;
  std::string SecondaryDvr;
};

// Sends one query (its bytes) and hands back the answer's bytes; false when
// the query could not be sent or no answer came.
using TMrvQuerySender = std::function<bool(const uint8_t* query, int32_t size, std::vector<uint8_t>& answer)>;

// Index 0, 1, ... until a query cannot be written or sent, no answer comes or
// the answer is not the failover answer.
std::vector<TMrvFailoverRow> QueryMrvFailoverPairs(const TMrvQuerySender& send);
// The sender over the setup program's current connection, 1000 ms per query;
// empty without a live connection.
TMrvQuerySender MrvSetupConnectionSender();
// The same over the setup program's current connection with 1000 ms per
// query; none without a live connection.
std::vector<TMrvFailoverRow> QueryMrvFailoverPairs();
// The row of one answer's bytes; false when they are not a failover answer.
bool ReadMrvFailoverAnswer(const uint8_t* bytes, int32_t size, TMrvFailoverRow& row);
