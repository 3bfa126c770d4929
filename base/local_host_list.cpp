#include "base/local_host_list.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <vector>

#include "base/debug_out.h"
#include "compat/socket_errors.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;  // 127.0.0.1, host order

bool ValidHandle(const LocalHostListHandle& handle)
{
    return handle.magic == CLocalHostList::kHandleMagic && handle.open;
}

}  // namespace

int32_t CLocalHostList::ClassLetter(uint32_t a)
{
    if ((a & 0x80000000u) == 0)
        return 'a';
    if ((a & 0xC0000000u) == 0x80000000u)
        return 'b';
    if ((a & 0xE0000000u) == 0xC0000000u)
        return 'c';
    if ((a & 0xF0000000u) == 0xE0000000u)
        return 'd';
    return 0;
}

int32_t CLocalHostList::Refresh()
{
    CAutoLock<decltype(m_list)> lock(m_list);
    m_list.Clear();
    char host[257] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        DebugOutError("GET HOSTNAME FAILED\n");
        return 0;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        DebugOutError("GET INTERFACE LIST FAILED %s\n", compat::WinsockErrorName(compat::LastSocketError()));
        return 0;
    }
    std::vector<TInterfaceAddress> found;
    for (ifaddrs* i = list; i != nullptr && static_cast<int32_t>(found.size()) < kMaxInterfaces; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        TInterfaceAddress entry;
        entry.address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        entry.netmask =
            i->ifa_netmask != nullptr ? reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr : 0;
        found.push_back(entry);
    }
    freeifaddrs(list);
    if (found.empty()) {
        DebugOutError("WSAIOCTL RET %d BYTES\n", 0);
        return 0;
    }
    return RefreshFrom(found.data(), static_cast<int32_t>(found.size()));
}

int32_t CLocalHostList::RefreshFrom(const TInterfaceAddress* interfaces, int32_t count)
{
    CAutoLock<decltype(m_list)> lock(m_list);
    m_list.Clear();
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t host = ntohl(interfaces[i].address);
        if (host == kLoopback && count > 1)
            continue;
        try {
            auto* entry = new CLocalHostListEntry();
            entry->address = interfaces[i].address;
            entry->broadcast = interfaces[i].address | ~interfaces[i].netmask;
            entry->classLetter = ClassLetter(host);
            if (entry->classLetter == 'd')
                DebugOutWarning("CLASS D NETWORK DETECTED\n");
            char text[INET_ADDRSTRLEN] = {};
            in_addr a{};
            a.s_addr = interfaces[i].address;
            inet_ntop(AF_INET, &a, text, sizeof text);
            entry->addressText = text;
            m_list.Add(entry);
        } catch (...) {
            DebugOutError("EXCPT HOSTLIST LOOP\n");
        }
    }
    return m_list.Count();
}

LocalHostListHandle CLocalHostList::Open()
{
    m_list.Lock();
    LocalHostListHandle handle;
    handle.magic = kHandleMagic;
    handle.open = true;
    handle.position = m_list.First();
    handle.remaining = m_list.Count();
    return handle;
}

const CLocalHostListEntry* CLocalHostList::Current(const LocalHostListHandle& handle) const
{
    if (!ValidHandle(handle) || handle.remaining <= 0)
        return nullptr;
    return m_list.Get(handle.position);
}

bool CLocalHostList::GetFirst(LocalHostListHandle& handle, CBasicString& text)
{
    const CLocalHostListEntry* entry = Current(handle);
    if (entry == nullptr)
        return false;
    text = entry->addressText;
    return true;
}

bool CLocalHostList::GetNext(LocalHostListHandle& handle, CBasicString& text)
{
    if (!ValidHandle(handle))
        return false;
    if (--handle.remaining <= 0) {
        handle.remaining = 0;
        return false;
    }
    handle.position = m_list.Next(handle.position);
    return GetFirst(handle, text);
}

bool CLocalHostList::Close(LocalHostListHandle& handle)
{
    const bool was_open = handle.magic == kHandleMagic && handle.open;
    if (was_open) {
        handle.open = false;
        m_list.Unlock();
    }
    return was_open;
}
