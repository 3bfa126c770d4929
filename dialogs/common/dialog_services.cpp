/*
 * Holds the process-wide pointer to the installed dialog services and translates between message
 * buttons, modal results and button names through one table. SetDialogServices must install an
 * object before DialogServices is called, which throws while the pointer is null. The two
 * IDialogServices methods defined here are defaults that an implementation can override.
 */
#include "dialogs/common/dialog_services.h"

#include <stdexcept>

#include "dialogs/common/form_types.h"

namespace {

IDialogServices* g_services = nullptr;

struct TButtonInfo {
  TMessageButton Button;
  int Result;
  const char* Name;
};

// ButtonNames walks the rows in this order, so they follow the bit order of TMessageButton.
constexpr TButtonInfo kButtons[] = {
    {ButtonYes, ModalResult::Yes, "Yes"},          {ButtonNo, ModalResult::No, "No"},
    {ButtonOk, ModalResult::Ok, "OK"},             {ButtonCancel, ModalResult::Cancel, "Cancel"},
    {ButtonAbort, ModalResult::Abort, "Abort"},    {ButtonRetry, ModalResult::Retry, "Retry"},
    {ButtonIgnore, ModalResult::Ignore, "Ignore"}, {ButtonAll, ModalResult::All, "All"},
    {ButtonNoToAll, ModalResult::NoToAll, "No to all"}, {ButtonYesToAll, ModalResult::YesToAll, "Yes to all"},
};

}  // namespace

int ButtonResult(TMessageButton button) {
  for (const auto& b : kButtons)
    if (b.Button == button) return b.Result;
  return ModalResult::None;
}

TMessageButton ResultButton(int result) {
  for (const auto& b : kButtons)
    if (b.Result == result) return b.Button;
  return TMessageButton(0);
}

std::string ButtonNames(TMessageButtons buttons) {
  std::string names;
  for (const auto& b : kButtons) {
    if (!(buttons & b.Button)) continue;
    if (!names.empty()) names += ", ";
    names += b.Name;
  }
  return names;
}

IDialogServices& DialogServices() {
  if (!g_services) throw std::logic_error("no dialog services are installed");
  return *g_services;
}

IDialogServices* SetDialogServices(IDialogServices* services) {
  // The pointer is only borrowed: neither the former nor the new object is deleted here.
  IDialogServices* former = g_services;
  g_services = services;
  return former;
}

int IDialogServices::TextWidth(const std::string& text, int) {
  int characters = 0;
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so "é" has two bytes but counts once, 7
  // pixels.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++characters;
  return characters * 7;
}

std::unique_ptr<IPrintCanvas> IDialogServices::BeginPrintJob(const std::string&) { return nullptr; }
