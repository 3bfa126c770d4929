// The dialog exports and the two identification exports of libMrvActionsDlgs.so.
#include "dialogs/mirrane/dialog/mrv_action_dialog.h"
#include "dialogs/mirrane/export_guard.h"
#include "dialogs/mirrane/live_dialogs.h"
#include "dialogs/mirrane/mrv_actions_dlgs.h"

namespace {

using MrvPLC::CMrvActionDialog;
using MrvPLC::Guarded;

constexpr int32_t kInterfaceVersion = 106;
constexpr char kInterfaceDate[] = "26.02.2018";

}  // namespace

extern "C" {

int32_t MrvActDlgs_InterfaceVersion(void) { return kInterfaceVersion; }

const char* MrvActDlgs_InterfaceDate(void) { return kInterfaceDate; }

int32_t MrvActDlgs_ShowDialog(void* matchAction, void** newMatchAction, uintptr_t parent) {
  return Guarded<int32_t>(
      0, [&] { return MrvPLC::ShowDialogOnce<CMrvActionDialog>(matchAction, newMatchAction, parent); });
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
  return Guarded<void*>(nullptr, [&] { return MrvPLC::CreateLiveDialog<CMrvActionDialog>(parent); });
}

int32_t MrvActDlgs_ShowModal(void* dialog, void* matchAction, void** newMatchAction) {
  return Guarded<int32_t>(
      0, [&] { return MrvPLC::ShowLiveDialog<CMrvActionDialog>(dialog, matchAction, newMatchAction); });
}

bool MrvActDlgs_DestroyDialog(void* dialog) {
  return Guarded(false, [&] { return MrvPLC::DestroyLiveDialog<CMrvActionDialog>(dialog); });
}

}  // extern "C"
