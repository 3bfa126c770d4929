// The client library's start and its socket version check.
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "base/debug_out.h"
#include "procapi/export_frame.h"
#include "procapi/exports/tavi_api.h"

namespace {

constexpr int32_t kSocketVersion = 2;

__attribute__((constructor)) void LibraryStart()
{
    DebugOutLevelMask = -1;
    SetDebugOutputDestination(0, DEBUGOUT_DEST_DEBUGGER);
    DebugOut("TaviProcAPI initialized.\n");
}

bool SocketKindAvailable(int type)
{
    const int probe = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    close(probe);
    return true;
}

}  // namespace

extern "C" {

bool TaviAPI_CheckSocketVersion(bool* ok, int32_t* required, int32_t* available, bool* missing)
{
    static std::mutex lock;
    return RunExport([&] {
        std::lock_guard<std::mutex> guard(lock);
        const bool protocols_missing = !SocketKindAvailable(SOCK_STREAM) || !SocketKindAvailable(SOCK_DGRAM);
        *required = kSocketVersion;
        *available = kSocketVersion;
        *missing = protocols_missing;
        *ok = !protocols_missing;
    });
}

}  // extern "C"
