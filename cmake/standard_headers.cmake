# The standard headers that most sources include, precompiled once for the
# main build's libraries and programs and for the fuzz targets' parser sources.
set(HALCYRA_STANDARD_HEADERS <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring>
    <deque> <functional> <list> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
    <thread> <unordered_map> <vector>)

# halcyra_ccache_with_pch(): ccache takes the sources built with a precompiled
# header only when told to ignore the header's macros and time stamps. Keeps
# the launcher as given in HALCYRA_<lang>_LAUNCHER (for a target whose sources
# use the time macros).
macro(halcyra_ccache_with_pch)
  foreach(lang C CXX)
    set(HALCYRA_${lang}_LAUNCHER ${CMAKE_${lang}_COMPILER_LAUNCHER})
    if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
      set(sloppiness "$ENV{CCACHE_SLOPPINESS},pch_defines,time_macros")
      string(REGEX REPLACE "^," "" sloppiness "${sloppiness}")
      set(CMAKE_${lang}_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=${sloppiness} ${CMAKE_${lang}_COMPILER_LAUNCHER})
    endif()
  endforeach()
endmacro()
