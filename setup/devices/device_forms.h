// The forms of the device dialogs that the setup program makes at start.
#pragma once

#include <memory>

class CKC0_SO_Client;
class TFormPresenter;
class TFormRegistry;

inline constexpr const char* kIOClientDialogName = "TTaviIOClientConfigDlg";

// The I/O client dialog finds the dialogs it opens in the same registry.
void RegisterDeviceForms(TFormRegistry& registry);

// The keyboard client dialog made for one use over the client; none for a
// client of another type.
std::unique_ptr<TFormPresenter> MakeKeyboardClientDialog(CKC0_SO_Client& client);
