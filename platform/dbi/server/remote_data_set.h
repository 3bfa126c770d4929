#pragma once

#include <cstdint>

#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "platform/dbi/data/data_set.h"

// A data set on a platform server: its cursor lives on a connection of the
// server, which the data set keeps while it is open. Servers that take
// asynchronous requests get a logical channel of its own per open data set
// (type 2, "DataSet"): the open goes as the channel's request list, the
// close with the channel's close. Other servers get commands of group 2 on
// the logged-in connection.
//   open request:  int32 mode, tagged ANSI statement (UTF-8); as the list
//                  entry "DataSetOpenRequest" or command 100
//   open answer:   status byte, int32 cursor handle, the field list
//                  (transfer_answer.h); as the answer list's entry
//                  "DataSetOpenResult" or the answer of command 100
//   close request: int32 cursor handle; as the entry "DataSetCloseRequest" or
//                  command 101

class TPlxRemoteServer;

inline constexpr uint8_t kDataSetGroup = 2;
inline constexpr uint32_t kDataSetOpen = 100;
inline constexpr uint32_t kDataSetClose = 101;
inline constexpr uint32_t kPacketFetch = 102;
inline constexpr uint32_t kPacketExecute = 104;
// Requests of this many bytes or more go in the compressing second form.
inline constexpr uint32_t kSecondFormSize = 256;
inline constexpr uint8_t kDataSetChannelType = 2;
inline constexpr char kDataSetChannelName[] = "DataSet";

class TPlxRemoteDataSet : public TPlxDataSet {
 public:
  explicit TPlxRemoteDataSet(TPlxRemoteServer* server);
  ~TPlxRemoteDataSet() override;

  // The stored statement with the mode; the answer's cursor handle and field list.
  void Open(int32_t mode) override;
  // Closed afterwards, also on an error.
  void CloseCursor() override;
  int32_t Kind() const override { return kRemoteKind; }
  TPlxServer* Server() const override;

  // The connection the open cursor lives on; null while closed.
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> Connection() const;

 private:
  void OpenOnChannel(int32_t mode);
  void OpenOnConnection(int32_t mode);

  Zantor::ReferencePointer<TPlxRemoteServer> server_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> connection_;
  bool on_channel_ = false;
};
