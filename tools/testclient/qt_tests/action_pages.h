// The pages of the main window's PG_Actions by index.
#pragma once

inline constexpr int kVideoDigIOPage = 1;
inline constexpr int kMakroPage = 2;
inline constexpr int kIlluminatorsPage = 3;
inline constexpr int kViewerPage = 5;
inline constexpr int kFilterPage = 6;
