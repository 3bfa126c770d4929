// CQL40: the QL-30/QL-40 video sensor unit (type 10). Status lines of the unit
// become video-sensor activities; the server's video-sensor activities, time
// settings, rescans and raw data become the unit's short text commands.
#pragma once

#include <string>

#include "io/serial_driver.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

class CQL40 : public CSerialDriver {
 public:
  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client);

  CQL40(CQL40Interface& setup, CTaviIOClientLink* client);

  const char* GetTypeName() const override { return "CQL40"; }
  const char* InterfaceClassName() const override { return "CQL40"; }

  void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) override;
  int32_t HandleReceivedData(char* bytes, int32_t count) override;

  // The command line of a server message; empty for none.
  std::string CommandOf(TaviAPI_Namespace::CTaviMessage* message);
  // Parses one status line (without its line end) and reports it.
  void HandleStatusLine(const char* line, int32_t length);

 protected:
  ~CQL40() override;

 private:
  int Model() const { return m_ql30 ? 30 : 40; }
  std::string TimeCommand(const TQsmNativeDateTime& stamp) const;
  std::string TimeCommand(const TQsmSystemTime& time) const;

  bool m_ql30;
};
