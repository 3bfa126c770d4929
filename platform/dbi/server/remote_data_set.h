#pragma once

#include <cstdint>

#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "platform/dbi/data/data_set.h"

// A data set on a platform server: its cursor lives on a connection of the
// server, which the data set keeps while it is open. Commands of group 2.

class TPlxRemoteServer;

inline constexpr uint8_t kDataSetGroup = 2;
inline constexpr uint32_t kDataSetOpen = 100;
inline constexpr uint32_t kDataSetClose = 101;
inline constexpr uint32_t kPacketFetch = 102;
inline constexpr uint32_t kPacketExecute = 104;
// Requests of this many bytes or more go in the compressing second form.
inline constexpr uint32_t kSecondFormSize = 256;

class TPlxRemoteDataSet : public TPlxDataSet {
 public:
  explicit TPlxRemoteDataSet(TPlxRemoteServer* server);
  ~TPlxRemoteDataSet() override;

  // On the server's logged-in connection: command 100 with the mode and the
  // statement; the answer's cursor handle and field list.
  void Open(int32_t mode) override;
  // Command 101 with the handle, awaited; closed afterwards, also on an error.
  void CloseCursor() override;
  int32_t Kind() const override { return kRemoteKind; }
  TPlxServer* Server() const override;

  // The connection the open cursor lives on; null while closed.
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> Connection() const;

 private:
  Zantor::ReferencePointer<TPlxRemoteServer> server_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> connection_;
};
