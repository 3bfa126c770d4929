/*
 * Checks the list of this host's IPv4 addresses and the name lookup used beside it. A table of
 * made-up interfaces goes through RefreshFrom, and the entries are then walked by handle and
 * compared in order with the expected ones. Another test lets Refresh read the real interfaces and
 * passes the first entry's text to ResolveHostName. List entries hold network byte order, while
 * the lookups return host order.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "base/local_host_list.h"
#include "base/socket.h"

namespace {

// inet_pton stores network byte order. Its result is not looked at, so both arguments must be
// valid dotted quads.
TInterfaceAddress Interface(const char* address, const char* mask)
{
    TInterfaceAddress i;
    inet_pton(AF_INET, address, &i.address);
    inet_pton(AF_INET, mask, &i.netmask);
    return i;
}

std::string Dotted(uint32_t network_order)
{
    char text[INET_ADDRSTRLEN];
    in_addr a{};
    a.s_addr = network_order;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

TEST(TelegramLocalHosts, EntriesFromInterfaces)
{
    struct Case {
        const char* name;
        std::vector<TInterfaceAddress> interfaces;
        // texts, broadcasts and classes run in parallel, one element per expected entry and not
        // per interface.
        std::vector<std::string> texts;
        std::vector<std::string> broadcasts;
        // The letter follows the first octet: 10 is 'a', 172 'b', 192 'c', 224 'd'; 240 has no
        // letter and gives 0.
        std::vector<int32_t> classes;
    } cases[] = {
        {"loopback is left out beside others",
         {Interface("127.0.0.1", "255.0.0.0"), Interface("192.168.10.7", "255.255.255.0")},
         {"192.168.10.7"},
         {"192.168.10.255"},
         {'c'}},
        {"loopback alone", {Interface("127.0.0.1", "255.0.0.0")}, {"127.0.0.1"}, {"127.255.255.255"}, {'a'}},
        {"classes",
         {Interface("10.1.2.3", "255.0.0.0"), Interface("172.16.0.9", "255.255.0.0"),
          Interface("224.0.0.5", "255.255.255.255"), Interface("240.0.0.1", "255.255.255.0")},
         {"10.1.2.3", "172.16.0.9", "224.0.0.5", "240.0.0.1"},
         {"10.255.255.255", "172.16.255.255", "224.0.0.5", "240.0.0.255"},
         {'a', 'b', 'd', 0}},
    };
    for (const Case& c : cases) {
        CLocalHostList list;
        EXPECT_EQ(list.RefreshFrom(c.interfaces.data(), static_cast<int32_t>(c.interfaces.size())),
                  static_cast<int32_t>(c.texts.size()))
            << c.name;
        LocalHostListHandle handle = list.Open();
        CBasicString text;
        size_t i = 0;
        for (bool more = list.GetFirst(handle, text); more; more = list.GetNext(handle, text), ++i) {
            // Must end the test here, since the lines below index the expected vectors with i.
            ASSERT_LT(i, c.texts.size()) << c.name;
            EXPECT_STREQ(text.Text(), c.texts[i].c_str()) << c.name;
            const CLocalHostListEntry* entry = list.Current(handle);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(Dotted(entry->broadcast), c.broadcasts[i]) << c.name;
            EXPECT_EQ(entry->classLetter, c.classes[i]) << c.name;
        }
        EXPECT_EQ(i, c.texts.size()) << c.name;
        EXPECT_FALSE(list.GetNext(handle, text)) << "after the last entry";
        EXPECT_TRUE(handle.open) << "the handle stays open until Close";
        EXPECT_TRUE(list.Close(handle));
        EXPECT_FALSE(list.Close(handle));
    }
}

TEST(TelegramLocalHosts, RefreshReadsThisHost)
{
    CLocalHostList list;
    const int32_t count = list.Refresh();
    ASSERT_GE(count, 1) << "at least the loopback interface";
    LocalHostListHandle handle = list.Open();
    CBasicString text;
    ASSERT_TRUE(list.GetFirst(handle, text));
    uint32_t address = 0;
    EXPECT_TRUE(ResolveHostName(text.Text(), address));
    list.Close(handle);
}

TEST(TelegramLocalHosts, HostNamesResolve)
{
    uint32_t address = 0;
    EXPECT_TRUE(ResolveHostName("127.0.0.1", address));
    // Host order: 127 is the top byte, 0x7F.
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_TRUE(ResolveHostName("localhost", address));
    EXPECT_EQ(address, 0x7F000001u);
    // The top-level name "invalid" is reserved, so this lookup has no address to find.
    EXPECT_FALSE(ResolveHostName("no-such-host.invalid", address));
    // ResolveHost has no separate success flag; failure is the value 0xFFFFFFFF.
    EXPECT_EQ(CSocket::ResolveHost("no-such-host.invalid"), 0xFFFFFFFFu);
    EXPECT_EQ(CSocket::ResolveHost("10.0.0.1"), 0x0A000001u);
}
