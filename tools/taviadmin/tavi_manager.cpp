#include "tools/taviadmin/tavi_manager.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "compat/registry.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_table.h"
#include "tools/taviadmin/program_start.h"

extern const TStringTable taviadmin_applet_string_table;

std::string TaviAdminString(uint32_t id) {
  return Utf16ToUtf8(LookUpString(taviadmin_applet_string_table, id));
}

namespace {

template <size_t N>
void CopyText(char16_t (&target)[N], std::u16string_view text) {
  const size_t count = std::min(text.size(), N - 1);
  std::copy_n(text.data(), count, target);
  std::fill(target + count, target + N, u'\0');
}

// The default value of the key as a string of at most 511 bytes; none when
// the key, the value or room for it is missing.
std::optional<std::string> ProgramPath() {
  compat::RegistryKey key;
  if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, kTaviAdminKey, &key) != compat::RegistryStatus::kOk)
    return std::nullopt;
  std::string path;
  if (key.ReadString("", &path) != compat::RegistryStatus::kOk || path.size() + 1 > kTaviAdminPathBuffer)
    return std::nullopt;
  // A string value ends at its first zero, as the program's path does.
  path.resize(std::min(path.size(), path.find('\0')));
  return path;
}

}  // namespace

void TTaviManager::Inquire(TNewCplInfo& info) const {
  info.dwSize = sizeof(TNewCplInfo);
  info.dwFlags = 0;
  info.dwHelpContext = 0;
  info.lData = 0;
  // The icon is the desktop entry's (taviadmin.svg); there is no icon handle.
  info.hIcon = 0;
  CopyText(info.szName, kCaption);
  CopyText(info.szInfo, kHelp);
  CopyText(info.szHelpFile, u"");
}

void TTaviManager::AppletModuleActivate() const {
  const std::optional<std::string> path = ProgramPath();
  const bool read = path && !path->empty();
  if (read) {
    std::fprintf(stderr, "TaviAdmin starting %s\n", path->c_str());
    std::fflush(stderr);
    if (StartWithDefaultAction(*path)) return;
  }
  TMessageRequest box;
  box.Type = TMessageType::Error;
  box.Caption = Utf16ToUtf8(kCaption);  // the applet's name, not the launching program's
  box.Text = TaviAdminString(read ? TaviAdminText::WrongValue : TaviAdminText::KeyMissing);
  box.Buttons = ButtonOk;
  DialogServices().MessageDialog(box);
}
