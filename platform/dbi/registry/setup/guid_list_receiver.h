#pragma once

#include "framework/base/guid.h"
#include "platform/dbi/include/PlxDBI.h"

// The caller's side of a GUID list that the setup object hands out (the list
// objects behind the registry handles' list exports implement it).

class TPlxGuidListReceiver {
 public:
  virtual ~TPlxGuidListReceiver() = default;
  // Once per list, after every value the list is ordered by was read and
  // before the first GUID.
  virtual void BeginList() = 0;
  // The GUID is valid only during the call.
  virtual void AddGuid(const Zantor::Guid& guid) = 0;
};

// A list handed to the caller's GUID callback: called only when both the
// function and the user value are non-null, with the user value, the GUID's
// 16 bytes and null; with reset, first once with a null GUID.
class TPlxGuidCallbackReceiver : public TPlxGuidListReceiver {
 public:
  TPlxGuidCallbackReceiver(TPlxDBIGuidCallback callback, void* user, bool reset)
      : callback_(user != nullptr ? callback : nullptr), user_(user), reset_(reset) {}

  void BeginList() override {
    if (reset_ && callback_ != nullptr) callback_(user_, nullptr, nullptr);
  }
  void AddGuid(const Zantor::Guid& guid) override {
    if (callback_ != nullptr) callback_(user_, reinterpret_cast<const uint8_t*>(&guid), nullptr);
  }

 private:
  TPlxDBIGuidCallback callback_;
  void* user_;
  bool reset_;
};
