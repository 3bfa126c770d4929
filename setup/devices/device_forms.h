// The forms of the device dialogs that the setup program makes at start.
#pragma once

class TFormRegistry;

inline constexpr const char* kIOClientDialogName = "TTaviIOClientConfigDlg";

// The I/O client dialog finds the dialogs it opens in the same registry.
void RegisterDeviceForms(TFormRegistry& registry);
