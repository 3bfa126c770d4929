// TTaviManager: the applet module of the administration launcher. Its entry
// in the control panel is "Halcyra Manager"; opening it starts the
// administration program whose path the installation keeps in the default
// value of HKLM "SOFTWARE\Quandrel\Halcyra\TaviAdmin".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/taviadmin/cpl_applet.h"

inline constexpr std::string_view kTaviAdminKey = "SOFTWARE\\Quandrel\\Halcyra\\TaviAdmin";
// The longest value read, its zero included.
inline constexpr size_t kTaviAdminPathBuffer = 512;

namespace TaviAdminText {
inline constexpr uint32_t WrongValue = 61101;
inline constexpr uint32_t KeyMissing = 61102;
}  // namespace TaviAdminText

std::string TaviAdminString(uint32_t id);

class TTaviManager {
 public:
  static constexpr char16_t kCaption[] = u"Halcyra Manager";
  static constexpr char16_t kHelp[] = u"Halcyra manager to administrate the installation";
  // Name, description and icon come from the properties, not from resources.
  static constexpr int32_t ResidIcon = 0;
  static constexpr int32_t ResidName = 0;
  static constexpr int32_t ResidInfo = 0;

  // Fills the inquiry's record: the caption, the help text and the icon.
  void Inquire(TNewCplInfo& info) const;
  // Starts the program the registry names with the desktop's default action;
  // when that fails, the error box (DialogServices()) says why.
  void AppletModuleActivate() const;
};
