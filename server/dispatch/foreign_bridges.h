// The dispatcher's side of the two foreign-product bridges: the callbacks it
// registers while it runs (connection changes, warnings, errors, foreign
// actions and event states, each turned into actions on its normal queue),
// and the sending of foreign actions from the action road.
//
// Registration, unregistration and every callback entry share one lock; a
// callback that finds no running dispatcher does nothing.
#pragma once

#include <cstdint>

namespace TaviAPI_Namespace {
class CAction;
}

// Callback buffers and event-state lists above these sizes are dropped.
constexpr int32_t kForeignBufferLimit = 1024 * 1024;
constexpr int32_t kForeignEventStateLimit = 10000;
// Warning and error codes of the two products.
constexpr int32_t kMrvMessageCode = 23000;
constexpr int32_t kPlavikMessageCode = 24000;

// On the master server: a recording-product (kind 9) or platform (kind 11)
// action whose distribute flag is set goes to its bridge in binary form.
void ForwardForeignAction(TaviAPI_Namespace::CAction* action, int32_t kind);
