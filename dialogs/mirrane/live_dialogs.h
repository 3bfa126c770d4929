// The dialog exports' work in both dialog libraries, for a dialog class with
// a constructor (parent window) and Execute(match action) giving a new match
// action or null. A handle of a create export is the dialog's address,
// accepted only while it is live. The exports guard these calls.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "dialogs/common/host/library_application.h"

namespace MrvPLC {

template <class Dialog>
class TLiveDialogs {
 public:
  // The library's one set, kept past every caller's unload order.
  static TLiveDialogs& Instance() {
    static TLiveDialogs* dialogs = new TLiveDialogs;
    return *dialogs;
  }

  Dialog* Add(std::unique_ptr<Dialog> dialog) {
    const std::lock_guard<std::mutex> guard(lock_);
    return *dialogs_.insert(dialog.release()).first;
  }
  bool Contains(void* handle) {
    const std::lock_guard<std::mutex> guard(lock_);
    return dialogs_.count(static_cast<Dialog*>(handle)) != 0;
  }
  // The dialog, no longer live; null for a handle that is not.
  std::unique_ptr<Dialog> Take(void* handle) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (dialogs_.erase(static_cast<Dialog*>(handle)) == 0) return nullptr;
    return std::unique_ptr<Dialog>(static_cast<Dialog*>(handle));
  }

 private:
  std::mutex lock_;
  std::set<Dialog*> dialogs_;
};

// One run: the new match action in *newMatchAction (null for none and on a
// failure), 1 when there is one.
template <class Dialog>
int32_t RunDialog(Dialog& dialog, void* matchAction, void** newMatchAction) {
  using Handle = decltype(dialog.Execute(nullptr));
  try {
    const Handle made = dialog.Execute(static_cast<Handle>(matchAction));
    *newMatchAction = made;
    return made != nullptr ? 1 : 0;
  } catch (...) {
    *newMatchAction = nullptr;
    throw;
  }
}

// A dialog made, run once and destroyed.
template <class Dialog>
int32_t ShowDialogOnce(void* matchAction, void** newMatchAction, uintptr_t parent) {
  if (newMatchAction != nullptr) *newMatchAction = nullptr;
  if (newMatchAction == nullptr) return 0;
  EnsureApplication();
  Dialog dialog(parent);
  return RunDialog(dialog, matchAction, newMatchAction);
}

template <class Dialog>
void* CreateLiveDialog(uintptr_t parent) {
  EnsureApplication();
  return TLiveDialogs<Dialog>::Instance().Add(std::make_unique<Dialog>(parent));
}

// 0 and a null output for a dialog that is not live.
template <class Dialog>
int32_t ShowLiveDialog(void* dialog, void* matchAction, void** newMatchAction) {
  if (newMatchAction != nullptr) *newMatchAction = nullptr;
  if (newMatchAction == nullptr || !TLiveDialogs<Dialog>::Instance().Contains(dialog)) return 0;
  EnsureApplication();
  return RunDialog(*static_cast<Dialog*>(dialog), matchAction, newMatchAction);
}

// True for null; false for a dialog that is not live.
template <class Dialog>
bool DestroyLiveDialog(void* dialog) {
  if (dialog == nullptr) return true;
  if (!TLiveDialogs<Dialog>::Instance().Contains(dialog)) return false;
  EnsureApplication();
  TLiveDialogs<Dialog>::Instance().Take(dialog).reset();
  return true;
}

}  // namespace MrvPLC
