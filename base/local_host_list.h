// CLocalHostList: the host's own IPv4 interfaces with their directed broadcast
// addresses. The loopback address 127.0.0.1 is left out unless it is the only
// interface. Iteration holds the list's lock from Open to Close.
#pragma once

#include <cstdint>

#include "base/basic_string.h"
#include "base/ptr_vector.h"

struct CLocalHostListEntry {
    CBasicString addressText;   // dotted
    uint32_t address = 0;       // network byte order
    uint32_t broadcast = 0;     // network byte order: address OR NOT netmask
    int32_t classLetter = 0;    // 'a', 'b', 'c', 'd' or 0
};

struct LocalHostListHandle {
    int32_t magic = 0;  // 16 while valid
    bool open = false;
    int32_t position = -1;
    int32_t remaining = 0;
};

// One interface address as the system reports it (network byte order).
struct TInterfaceAddress {
    uint32_t address = 0;
    uint32_t netmask = 0;
};

class CLocalHostList {
public:
    static constexpr int32_t kHandleMagic = 16;
    static constexpr int32_t kMaxInterfaces = 64;

    CLocalHostList() = default;
    CLocalHostList(const CLocalHostList&) = delete;
    CLocalHostList& operator=(const CLocalHostList&) = delete;

    // Reads the host's interfaces; the number of entries (0 on failure).
    int32_t Refresh();
    // Builds the list from the given interfaces (what Refresh does after asking the system).
    int32_t RefreshFrom(const TInterfaceAddress* interfaces, int32_t count);

    LocalHostListHandle Open();
    bool GetFirst(LocalHostListHandle& handle, CBasicString& text);
    bool GetNext(LocalHostListHandle& handle, CBasicString& text);
    bool Close(LocalHostListHandle& handle);

    // Under the caller's Open: the entry at the handle's position, or null.
    const CLocalHostListEntry* Current(const LocalHostListHandle& handle) const;
    int32_t Count() const { return m_list.Count(); }

    // 'a', 'b', 'c', 'd' by the leading bits of a host-order address, else 0.
    static int32_t ClassLetter(uint32_t host_order_address);

private:
    CTPtrVector<CLocalHostListEntry, 2, 16> m_list;
};
