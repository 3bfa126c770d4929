// The dialog exports and the two identification exports of libMrvActionsDlgs.so.
#include <mutex>
#include <set>

#include "dialogs/common/host/library_application.h"
#include "dialogs/mirrane/dialog/mrv_action_dialog.h"
#include "dialogs/mirrane/export_guard.h"
#include "dialogs/mirrane/mrv_actions_dlgs.h"

namespace {

using MrvPLC::CMrvActionDialog;
using MrvPLC::Guarded;
using MrvPLC::Put;

constexpr int32_t kInterfaceVersion = 106;
constexpr char kInterfaceDate[] = "26.02.2018";

// The dialogs that MrvActDlgs_CreateDialog handed out and that are not destroyed.
class TLiveDialogs {
 public:
  CMrvActionDialog* Add(std::unique_ptr<CMrvActionDialog> dialog) {
    const std::lock_guard<std::mutex> guard(lock_);
    return *dialogs_.insert(dialog.release()).first;
  }
  bool Contains(void* handle) {
    const std::lock_guard<std::mutex> guard(lock_);
    return dialogs_.count(static_cast<CMrvActionDialog*>(handle)) != 0;
  }
  // The dialog, no longer live; null for a handle that is not.
  std::unique_ptr<CMrvActionDialog> Take(void* handle) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (dialogs_.erase(static_cast<CMrvActionDialog*>(handle)) == 0) return nullptr;
    return std::unique_ptr<CMrvActionDialog>(static_cast<CMrvActionDialog*>(handle));
  }

 private:
  std::mutex lock_;
  std::set<CMrvActionDialog*> dialogs_;
};

TLiveDialogs& LiveDialogs() {
  static TLiveDialogs* dialogs = new TLiveDialogs;  // outlives every caller's unload order
  return *dialogs;
}

// One run of a dialog: the new match action in *newMatchAction (null for none), 1 when there is one.
int32_t Run(CMrvActionDialog& dialog, void* matchAction, void** newMatchAction) {
  MRVACTIONHANDLE made = dialog.Execute(static_cast<MRVACTIONHANDLE>(matchAction));
  *newMatchAction = made;
  return made != nullptr ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t MrvActDlgs_InterfaceVersion(void) { return kInterfaceVersion; }

const char* MrvActDlgs_InterfaceDate(void) { return kInterfaceDate; }

int32_t MrvActDlgs_ShowDialog(void* matchAction, void** newMatchAction, uintptr_t parent) {
  return Guarded<int32_t>(0, [&]() -> int32_t {
    Put(newMatchAction, nullptr);
    if (newMatchAction == nullptr) return 0;
    try {
      EnsureApplication();
      CMrvActionDialog dialog(parent);
      return Run(dialog, matchAction, newMatchAction);
    } catch (...) {
      *newMatchAction = nullptr;
      throw;
    }
  });
}

int32_t MrvActDlgs_ShowDialogTemp(void) {
  return Guarded<int32_t>(0, [] {
    void* made = nullptr;
    const int32_t result = MrvActDlgs_ShowDialog(nullptr, &made, 0);
    // Nobody else can release it.
    MrvAct_CloseHandle(static_cast<MRVACTIONHANDLE>(made));
    return result;
  });
}

void* MrvActDlgs_CreateDialog(uintptr_t parent) {
  return Guarded<void*>(nullptr, [&]() -> void* {
    EnsureApplication();
    return LiveDialogs().Add(std::make_unique<CMrvActionDialog>(parent));
  });
}

int32_t MrvActDlgs_ShowModal(void* dialog, void* matchAction, void** newMatchAction) {
  return Guarded<int32_t>(0, [&]() -> int32_t {
    Put(newMatchAction, nullptr);
    if (newMatchAction == nullptr || !LiveDialogs().Contains(dialog)) return 0;
    try {
      EnsureApplication();
      return Run(*static_cast<CMrvActionDialog*>(dialog), matchAction, newMatchAction);
    } catch (...) {
      *newMatchAction = nullptr;
      throw;
    }
  });
}

bool MrvActDlgs_DestroyDialog(void* dialog) {
  return Guarded(false, [&] {
    if (dialog == nullptr) return true;
    if (!LiveDialogs().Contains(dialog)) return false;
    EnsureApplication();
    LiveDialogs().Take(dialog).reset();
    return true;
  });
}

}  // extern "C"
