// The application's printer of TQtDialogServices: what the platform's print
// dialog chose (a printer, or a file) stays for the later print jobs.
#pragma once

#include <QPrinter>

#include "dialogs/common/host/qt_dialog_services.h"

struct TQtDialogServices::TPrinter {
  QPrinter Printer{QPrinter::HighResolution};
};
