#include "compat/socket_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>

TEST(SocketErrors, NamesOfTheWinsockNumbers)
{
    const struct {
        int32_t code;
        const char* name;
    } table[] = {
        {0, "NO ERROR"},           {40, "WSANOVALIDADDR"},     {41, "WSANOBUFMEM"},
        {10009, "WSAEBADF"},       {10013, "WSAEACCES"},       {10024, "WSAEMFILE"},
        {10035, "WSAEWOULDBLOCK"}, {10054, "WSAECONNRESET"},   {10057, "WSAENOTCONN"},
        {10071, "WSAEREMOTE"},     {10093, "WSANOTINITIALISED"}, {10101, "WSAEDISCON"},
        {11001, "WSAHOST_NOT_FOUND"}, {11004, "WSANO_DATA"},
        {-1, "SOCKET:Unknown Error"}, {10072, "SOCKET:Unknown Error"}, {10004, "SOCKET:Unknown Error"},
    };
    for (const auto& row : table)
        EXPECT_STREQ(compat::WinsockErrorName(row.code), row.name) << row.code;
}

TEST(SocketErrors, ErrnoMapsToTheWinsockNumber)
{
    const struct {
        int err;
        int32_t code;
    } table[] = {
        {0, 0},          {ECONNRESET, 10054}, {EPIPE, 10054},     {ENOTCONN, 10057}, {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061}, {EADDRINUSE, 10048}, {EMFILE, 10024}, {EAGAIN, 10035}, {ECONNABORTED, 10053},
        {ENOENT, -1},
    };
    for (const auto& row : table)
        EXPECT_EQ(compat::WinsockErrorFromErrno(row.err), row.code) << row.err;
    EXPECT_EQ(compat::WinsockErrorFromGai(EAI_NONAME), 11001);
    EXPECT_EQ(compat::WinsockErrorFromGai(EAI_AGAIN), 11002);
}
