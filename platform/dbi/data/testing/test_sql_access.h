#pragma once

#include "compat/event.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/engine_access.h"

// An engine access object of its own for the tests, the probe, the fuzz
// target and the benchmark; `stop` is its stop handle (or none).
class TTestSqlAccess : public Zantor::ReferenceBaseClass<>, public TLocalSqlAccess {
 public:
  explicit TTestSqlAccess(bool with_stop = true) : TLocalSqlAccess(u"test"), with_stop_(with_stop) {}

  int GetStopHandle() override { return with_stop_ ? stop.fd() : -1; }

  compat::Event stop{compat::EventReset::kManual, false};

 private:
  bool with_stop_;
};
