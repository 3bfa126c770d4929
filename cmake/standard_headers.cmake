# The standard headers that most sources include, precompiled once for the
# main build's libraries and programs and for the fuzz targets' parser sources.
set(HALCYRA_STANDARD_HEADERS <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring>
    <deque> <functional> <list> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
    <thread> <unordered_map> <vector>)
