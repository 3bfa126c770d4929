// The libraries of the logging tests: the recording product's stand-in
// (linked) and the real libPlxActions.so from its build folder, which the
// library folder names before anything binds it.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "mrv_actions.h"
#include "setupmodel/log_settings.h"

namespace logging_test {

inline const bool kLibraryFolderSet = setenv("HALCYRA_LIB_DIR", PLX_ACTIONS_DIR, 1) == 0;

// The recording product's actions, as its library enumerates them.
inline std::vector<TMrvActionPlainInfo> MrvActions() {
  std::vector<TMrvActionPlainInfo> records(static_cast<size_t>(MrvAct_GetNumberOfActions()), TMrvActionPlainInfo{});
  records.resize(static_cast<size_t>(MrvAct_EnumerateActions(records.data(), static_cast<uint32_t>(records.size()))));
  return records;
}

// The platform library's camera action ZoomIn: its own number, and its log
// type id (the platform's numbers follow 8192).
inline constexpr int32_t kPlxZoomIn = 1107;
inline constexpr int32_t kLoggedPlxZoomIn = 8192 + kPlxZoomIn;

// A log list with one entry per type id, in the given order.
inline void Fill(CSetupLogInfoList& list, const std::vector<int32_t>& ids) {
  for (int32_t id : ids) list.Add(new CSetupLogInfo(id));
}

}  // namespace logging_test
