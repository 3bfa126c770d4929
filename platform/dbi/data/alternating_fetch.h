#pragma once

#include <cstdint>
#include <string>

#include "compat/event.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/include/PlxDBI.h"

class TDBIServerInterface;

// A statement read in chunks with two data packets in turn: while the caller
// stores the rows of one packet, the next chunk is transferred into the other.
class TAlternatingFetch {
 public:
  // Fetch kinds.
  static constexpr int32_t kNextRows = 0;
  static constexpr int32_t kPriorRows = 1;
  static constexpr int32_t kFirstRows = 2;
  static constexpr int32_t kLastRows = 3;

  // A data set and two packets of the server; the statement opened with mode 0.
  TAlternatingFetch(TDBIServerInterface& server, const std::string& statement, compat::Event& stop);

  TPlxDataSet& DataSet() { return *data_set_; }
  // The first chunk into the first packet.
  void Start(int32_t kind, int32_t rows);
  // Waits without end for the pending transfer or the stop event. The packet
  // with the accepted rows; null at a stop (the packet is reset), when the
  // accept failed, nothing was received or no rows came. Null at once when
  // no transfer is pending.
  TPlxDataPacket* Next(TPlxDataPacketState& state);
  // The next chunk into the other packet, positioned at the last record of
  // the packet Next gave.
  void Continue(int32_t kind, int32_t rows);
  bool Stopped() const { return stopped_; }
  // Status 1 and 2 end the data: no further fetch.
  static bool LastChunk(int32_t status) { return status == 1 || status == 2; }

 private:
  static TPlxFetchParams Params(int32_t rows);

  Zantor::ReferencePointer<TPlxDataSet> data_set_;
  Zantor::ReferencePointer<TPlxDataPacket> packets_[2];
  compat::Event& stop_;
  int pending_ = -1;  // index of the transferring packet
  int last_ = 0;      // index of the packet Next gave
  bool stopped_ = false;
};
