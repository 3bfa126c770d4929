#pragma once

#include "platform/dbi/include/PlxDBI.h"

// The caller's item callback of the server's database and machine
// operations: called with (user, item, 0) only when both the callback and the
// user value are set. An operation delivers a null item before its request,
// then each item it receives; an item is valid during the call only.
struct TPlxStatisticsCallback {
  TPlxServerItemCallback callback = nullptr;
  void* user = nullptr;

  void Deliver(const void* item) const {
    if (callback != nullptr && user != nullptr) callback(user, item, 0);
  }
};
