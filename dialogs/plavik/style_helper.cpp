/*
 * Hands the style file's text to the host as the library's sheet, and counts the unit's start and
 * end calls atomically.
 */
#include "dialogs/plavik/style_helper.h"

#include <atomic>

#include "dialogs/common/host/library_application.h"

namespace Stylehelper {

namespace {

std::atomic<int> g_initializations{0};
std::atomic<int> g_finalizations{0};

}  // namespace

void StyleApplication() {
  const std::string sheet = ReadStyleFile(StyleFilePath());
  // An empty result keeps the sheet set earlier, so emptying the file does not remove it.
  if (!sheet.empty()) SetLibraryStyleSheet(sheet);
}

void initialization() { g_initializations.fetch_add(1, std::memory_order_relaxed); }

void Finalization() { g_finalizations.fetch_add(1, std::memory_order_relaxed); }

}  // namespace Stylehelper
