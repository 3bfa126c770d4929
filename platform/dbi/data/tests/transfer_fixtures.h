#pragma once

// A data set and a packet whose transfers the tests complete by hand.

#include <cstdint>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"

namespace transfer_test {

// Opens with `handle` and the fields given to Describe; its close can fail.
class TestDataSet : public TPlxDataSet {
 public:
  explicit TestDataSet(int32_t handle = 17) : handle_(handle) {}

  void Open(int32_t mode) override {
    opened.push_back(Statement() + " mode " + std::to_string(mode));
    SetOpenHandle(handle_);
    for (const std::string& field : fields) Add(6, 0, 0, "T", field.c_str());
  }
  void CloseCursor() override {
    ++closes;
    if (close_error == 1) throw Zantor::ZantorException("cursor is gone", 4, 1006);
    if (close_error == 2) throw 7;
  }
  int32_t Kind() const override { return kLocalKind; }
  TPlxServer* Server() const override { return nullptr; }

  std::vector<std::string> fields{"A", "B"};
  std::vector<std::string> opened;
  int closes = 0;
  int close_error = 0;  // 1 a framework error, 2 anything else

 private:
  int32_t handle_;
};

// Every start is recorded and returns the `done` event; the test sets `result`
// (read position after the answer flag) and signals `done` to complete it.
class TestPacket : public TPlxDataPacket {
 public:
  struct Start {
    bool execute;
    int32_t flags;
    TSQLFetchCommandBaseParams command;
  };
  struct AbortCall {
    bool soft;
    int32_t wait_ms;
  };

  int StartExecute(const TSQLFetchCommandBaseParams& command, int32_t flags) override {
    starts.push_back({true, flags, command});
    return done.fd();
  }
  int StartFetch(TPlxDataSet&, const TSQLFetchCommandBaseParams& command) override {
    starts.push_back({false, 0, command});
    return done.fd();
  }
  void Abort(bool soft, int32_t wait_ms) override { aborts.push_back({soft, wait_ms}); }
  void Complete() override {
    ++completes;
    if (result) TakeResult(result);
  }
  // A wait asks for it under the lock before it waits.
  int CancelHandle() override {
    asked.Set();
    return no_cancel_handle ? kNoTransfer : stop.fd();
  }
  void Clear() override {
    ++clears;
    done.Reset();
    TPlxDataPacket::Clear();
  }

  compat::Event done{compat::EventReset::kManual, false};
  compat::Event stop{compat::EventReset::kManual, false};
  compat::Event asked{compat::EventReset::kManual, false};
  bool no_cancel_handle = false;
  Zantor::Buffer::PtrType result;
  std::vector<Start> starts;
  std::vector<AbortCall> aborts;
  int completes = 0;
  int clears = 0;
};

}  // namespace transfer_test
