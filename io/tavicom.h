// CTaviCom: the text command interface (type 2). Each line the device sends is
// one message in the text encoding: actions and activities go to the server,
// state and database queries are sent and their answers written back; every
// message the server sends to the interface is written as one text line.
#pragma once

#include "io/serial_driver.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

class CTaviCom : public CSerialDriver {
 public:
  static constexpr int32_t kLineSize = 2048;

  // Builds and opens the driver; a port that does not open gives ClientError.
  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client);

  CTaviCom(CTaviComInterface& setup, CTaviIOClientLink* client);

  const char* GetTypeName() const override { return "CTaviCom"; }
  const char* InterfaceClassName() const override { return "CTaviCom"; }

  void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) override;

  // Works through the bytes line by line; the count consumed.
  int32_t HandleReceivedData(char* bytes, int32_t count) override;
  int32_t QueryTimeout() const { return m_queryTimeout; }

 protected:
  ~CTaviCom() override;

 private:
  // The answer line (without CR LF) of one received line.
  std::string AnswerLine(const char* line, int32_t length);
  void SendLine(const std::string& text);

  int32_t m_queryTimeout;
};
