#include "dialogs/common/library_warning.h"

#include <atomic>

namespace {

std::atomic<TLibraryWarningSink> g_sink{nullptr};

}  // namespace

TLibraryWarningSink SetLibraryWarningSink(TLibraryWarningSink sink) { return g_sink.exchange(sink); }

bool PostLibraryWarning(const TLibraryWarning& warning) {
  const TLibraryWarningSink sink = g_sink.load();
  if (sink == nullptr) return false;
  sink(warning);
  return true;
}
