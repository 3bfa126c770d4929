// The dialog exports, the settings exports and the two identification exports
// of libPlxActionsDlgs.so.
#include "dialogs/mirrane/export_guard.h"
#include "dialogs/mirrane/live_dialogs.h"
#include "dialogs/plavik/alias.h"
#include "dialogs/plavik/model/dialog_settings.h"
#include "dialogs/plavik/plx_actions_dialog.h"
#include "dialogs/plavik/plx_actions_dlgs.h"
#include "dialogs/plavik/style_helper.h"

namespace {

using MrvPLC::Guarded;
using PlxPLC::DialogSettings;
using PlxPLC::TPlxActionsDialog;

constexpr int32_t kInterfaceVersion = 122;
constexpr char kInterfaceDate[] = "26.02.2018";

}  // namespace

extern "C" {

int32_t PlxActDlgs_InterfaceVersion(void) { return kInterfaceVersion; }

const char* PlxActDlgs_InterfaceDate(void) { return kInterfaceDate; }

bool PlxActDlgs_SetPriorityLevel(int32_t level) {
  return Guarded(false, [&] {
    DialogSettings().SetPriorityLevel(level);
    return true;
  });
}

bool PlxActDlgs_GetPriorityLevel(int32_t* level) {
  return Guarded(false, [&] {
    if (level == nullptr) return false;
    *level = DialogSettings().PriorityLevel();
    return true;
  });
}

bool PlxActDlgs_SetGenericAudit(bool on) {
  return Guarded(false, [&] {
    DialogSettings().SetAudit(on);
    return true;
  });
}

bool PlxActDlgs_SetGenericCenterPLC(bool on) {
  return Guarded(false, [&] {
    DialogSettings().SetCenterPlc(on);
    return true;
  });
}

bool PlxActDlgs_SetStyle(int32_t) {
  return Guarded(false, [] {
    Stylehelper::StyleApplication();
    return true;
  });
}

int32_t PlxActDlgs_ShowDialog(void* matchAction, void** newMatchAction, uintptr_t parent) {
  return Guarded<int32_t>(
      0, [&] { return MrvPLC::ShowDialogOnce<TPlxActionsDialog>(matchAction, newMatchAction, parent); });
}

int32_t PlxActDlgs_ShowDialogTemp(void) {
  return Guarded<int32_t>(0, [] {
    void* made = nullptr;
    const int32_t result = PlxActDlgs_ShowDialog(nullptr, &made, 0);
    // Nobody else can release it.
    if (made != nullptr) PlxAct_CloseHandle(static_cast<PlxAction*>(made));
    return result;
  });
}

void* PlxActDlgs_CreateDialog(uintptr_t parent) {
  return Guarded<void*>(nullptr, [&] { return MrvPLC::CreateLiveDialog<TPlxActionsDialog>(parent); });
}

int32_t PlxActDlgs_ShowModal(void* dialog, void* matchAction, void** newMatchAction) {
  return Guarded<int32_t>(
      0, [&] { return MrvPLC::ShowLiveDialog<TPlxActionsDialog>(dialog, matchAction, newMatchAction); });
}

bool PlxActDlgs_DestroyDialog(void* dialog) {
  return Guarded(false, [&] { return MrvPLC::DestroyLiveDialog<TPlxActionsDialog>(dialog); });
}

}  // extern "C"

PLXACTDLGS_ALIAS(MrvActDlgs_InterfaceVersion, PlxActDlgs_InterfaceVersion);
PLXACTDLGS_ALIAS(MrvActDlgs_InterfaceDate, PlxActDlgs_InterfaceDate);
PLXACTDLGS_ALIAS(MrvActDlgs_ShowDialogTemp, PlxActDlgs_ShowDialogTemp);
PLXACTDLGS_ALIAS(MrvActDlgs_ShowDialog, PlxActDlgs_ShowDialog);
PLXACTDLGS_ALIAS(MrvActDlgs_CreateDialog, PlxActDlgs_CreateDialog);
PLXACTDLGS_ALIAS(MrvActDlgs_ShowModal, PlxActDlgs_ShowModal);
PLXACTDLGS_ALIAS(MrvActDlgs_DestroyDialog, PlxActDlgs_DestroyDialog);
