#pragma once

#include <thread>

namespace compat {

// Waits for the thread's end and deletes it; called on that thread itself
// (which cannot wait for its own end) it lets it run out instead. Null: nothing.
void EndThread(std::thread* thread);

}  // namespace compat
