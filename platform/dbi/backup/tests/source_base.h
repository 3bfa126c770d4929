#pragma once

// A data source for tests and fuzz targets: a server object whose data sets
// and data packets the derived class makes (everything else does nothing),
// and a packet whose transfers complete at once with the derived class's
// answer.

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/server/plx_server.h"

namespace scripted {

class SourceBase : public TDBIServerInterface {
 public:
  Zantor::ReferencePointer<CPlxClientSetup> CreateClientSetup(const char*) override { return {}; }
  void GetServerInfo(TPlxServerInfo*) override {}
  void GetDateTimeInfo(TPlxDateTimeInfo*) override {}
  bool GetMainUserID(Zantor::Guid&) override { return false; }
  bool IsLocalConnection() override { return false; }
  bool IsLocalServer() override { return false; }

 protected:
  void RequireConnected() override {}
};

class AnsweringPacket : public TPlxDataPacket {
 public:
  int StartFetch(TPlxDataSet& data_set, const TSQLFetchCommandBaseParams& command) override {
    result_ = Answer(data_set, command);
    done_.Set();
    return done_.fd();
  }
  void Complete() override {
    if (result_) TakeResult(result_);
  }
  int CancelHandle() override { return never_.fd(); }
  void Clear() override {
    done_.Reset();
    TPlxDataPacket::Clear();
  }

 protected:
  // The transfer's result buffer, read from after its answer flag.
  virtual Zantor::Buffer::PtrType Answer(TPlxDataSet& data_set, const TSQLFetchCommandBaseParams& command) = 0;

 private:
  Zantor::Buffer::PtrType result_;
  compat::Event done_{compat::EventReset::kManual, false};
  compat::Event never_{compat::EventReset::kManual, false};
};

}  // namespace scripted
