#pragma once

// How long a test waits for another thread's step before it fails.
inline constexpr int kWaitMs = 10000;
