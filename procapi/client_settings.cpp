#include "procapi/client_settings.h"

#include <arpa/inet.h>
#include <sys/random.h>
#include <unistd.h>

#include <strings.h>

#include <cstdio>
#include <random>

#include "base/basic_string.h"
#include "base/debug_out.h"
#include "base/local_host_list.h"
#include "base/socket.h"
#include "compat/registry.h"

namespace {

constexpr size_t kNameBufferSize = 324;

bool SameTextIgnoringCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

int32_t ReadRangedSetting(const char* name, int32_t default_value, int32_t min_value, int32_t max_value,
                          bool zero_allowed)
{
    compat::RegistryKey key;
    if (compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, PROCAPI_REGISTRY_KEY, &key) !=
        compat::RegistryStatus::kOk)
        return default_value;
    uint32_t stored = 0;
    int32_t value = default_value;
    bool write_back = true;
    if (key.ReadDword(name, &stored) == compat::RegistryStatus::kOk) {
        const auto read = static_cast<int64_t>(stored);
        write_back = false;
        if (read == 0 && zero_allowed) {
            value = 0;
        } else if (read < min_value) {
            value = min_value;
            write_back = true;
        } else if (read > max_value) {
            value = max_value;
            write_back = true;
        } else {
            value = static_cast<int32_t>(read);
        }
    }
    if (write_back)
        key.WriteDword(name, static_cast<uint32_t>(value));
    return value;
}

std::vector<std::string> ReadClusterEntries(const std::string& cluster)
{
    std::vector<std::string> entries;
    compat::RegistryKey key;
    if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, CLUSTERS_REGISTRY_KEY + cluster, &key) !=
        compat::RegistryStatus::kOk)
        return entries;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Entry%d", n);
        std::string value;
        if (key.ReadString(name, &value) != compat::RegistryStatus::kOk)
            break;
        if (value.size() > CLUSTER_ENTRY_MAX_LENGTH)
            value.resize(CLUSTER_ENTRY_MAX_LENGTH);
        entries.push_back(value);
    }
    return entries;
}

bool IsLocalHost(const std::string& address)
{
    if (SameTextIgnoringCase(address, "localhost") || SameTextIgnoringCase(address, "127.0.0.1"))
        return true;
    uint32_t resolved = 0;
    if (!ResolveHostName(address.c_str(), resolved)) {
        DebugOutNotice("CANNOT UNRESOLVE %s\n", address.c_str());
        return false;
    }
    try {
        CLocalHostList list;
        list.Refresh();
        LocalHostListHandle handle = list.Open();
        bool local = false;
        CBasicString text;
        for (bool more = list.GetFirst(handle, text); more && !local; more = list.GetNext(handle, text)) {
            const CLocalHostListEntry* entry = list.Current(handle);
            if (entry == nullptr)
                continue;
            DebugOutNotice("CHECKING %s (%p) and %s (%p)\n", text.Text(),
                           reinterpret_cast<void*>(static_cast<uintptr_t>(entry->address)), address.c_str(),
                           reinterpret_cast<void*>(static_cast<uintptr_t>(resolved)));
            local = entry->address == htonl(resolved);
        }
        list.Close(handle);
        return local;
    } catch (...) {
        DebugOutError("UNRESOLVED HOSTNAME\n");
        return false;
    }
}

std::string LocalHostName()
{
    char name[kNameBufferSize] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0')
        return name;
    CLocalHostList list;
    list.Refresh();
    LocalHostListHandle handle = list.Open();
    CBasicString text;
    std::string first;
    if (list.GetFirst(handle, text))
        first = text.Text();
    list.Close(handle);
    return first;
}

std::string ProgramPath()
{
    char path[kNameBufferSize] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::array<uint8_t, 16> NewClientId()
{
    std::array<uint8_t, 16> id{};
    size_t got = 0;
    while (got < id.size()) {
        const ssize_t n = getrandom(id.data() + got, id.size() - got, 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < id.size()) {
        std::random_device device;
        for (auto& byte : id)
            byte = static_cast<uint8_t>(device());
    }
    return id;
}
