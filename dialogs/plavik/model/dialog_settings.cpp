#include "dialogs/plavik/model/dialog_settings.h"

namespace PlxPLC {

TPlxDialogSettings& DialogSettings() {
  static TPlxDialogSettings settings;
  return settings;
}

}  // namespace PlxPLC
