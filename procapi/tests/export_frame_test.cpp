// The export layer: the error table of the wrapper, the per-thread last error,
// the handle lists and the reference a running call holds.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "procapi/client_errors.h"
#include "procapi/export_frame.h"

namespace {

struct TErrorCase {
    const char* what;
    std::function<void()> raise;
    int32_t code;
    int32_t sub1;
    int32_t sub2;
    std::string message;
};

class TCounted : public TSmartClass {
public:
    explicit TCounted(int* released) : m_released(released) {}

protected:
    void Release() override { ++*m_released; }

private:
    int* m_released;
};

}  // namespace

TEST(ExportFrame, ErrorTable)
{
    const TErrorCase cases[] = {
        {"invalid handle", [] { throw EInvalidHandle("Invalid user client handle.", 0, 0); }, 4, 0, 0,
         "Invalid user client handle."},
        {"not implemented", [] { throw ECmdNotImplemented("n", 1, 2); }, -2, 1, 2, "n"},
        {"aborted", [] { RaiseCommandAborted(); }, -1, 0, 0, "Command aborted."},
        {"connection", [] { throw CIPConnectionException("PING FAILED", 10054, 1, nullptr); }, 2, 10054, 1, ""},
        {"no messages", [] { throw ENoMessagesException("none", 3, 4); }, 5, 3, 4, "none"},
        {"timeout", [] { RaiseTimeout(); }, 6, 0, 0, "Timeout occured."},
        {"must be connected", [] { RaiseMustBeConnected(); }, 1, 800, 100, "Must be connected for this operation!"},
        {"text", [] { throw "plain text"; }, 0, 0, 0, "plain text"},
        {"other", [] { throw 42; }, 0, 0, 0, "Unexpected internal error!"},
    };
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(RunExport(c.raise));
        const TTaviLastError& error = ThreadLastError();
        EXPECT_EQ(error.pending, 1);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.subCode1, c.sub1);
        EXPECT_EQ(error.subCode2, c.sub2);
        if (!c.message.empty())
            EXPECT_EQ(std::string(error.message), c.message);
        else
            EXPECT_EQ(std::string(error.message).rfind("PING FAILED", 0), 0u) << error.message;
    }
    EXPECT_TRUE(RunExport([] {}));
    EXPECT_EQ(ThreadLastError().pending, 0);
}

TEST(ExportFrame, LastErrorIsCutAndPerThread)
{
    const std::string long_text(600, 'x');
    EXPECT_FALSE(RunExport([&] { throw long_text.c_str(); }));
    EXPECT_EQ(std::string(ThreadLastError().message), std::string(499, 'x'));
    int32_t pending_elsewhere = -1;
    std::thread([&] { pending_elsewhere = ThreadLastError().pending; }).join();
    EXPECT_EQ(pending_elsewhere, 0);
}

TEST(ExportFrame, HandlesAscendAcrossFamiliesAndAreNotReused)
{
    int released = 0;
    const int32_t a = HandleList(CLIENT_FAMILY_DATABASE).Register(new TCounted(&released));
    const int32_t b = HandleList(CLIENT_FAMILY_SETUP).Register(new TCounted(&released));
    const int32_t c = HandleList(CLIENT_FAMILY_DATABASE).Register(new TCounted(&released));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    DestroyHandle(CLIENT_FAMILY_DATABASE, a);
    EXPECT_EQ(released, 1);
    EXPECT_THROW(DestroyHandle(CLIENT_FAMILY_DATABASE, a), EInvalidHandle);
    EXPECT_THROW(HandleList(CLIENT_FAMILY_DEVICE).Acquire(b), EInvalidHandle);
    EXPECT_NO_THROW(DestroyHandle(CLIENT_FAMILY_DATABASE, 0));
    const int32_t d = HandleList(CLIENT_FAMILY_DATABASE).Register(new TCounted(&released));
    EXPECT_GT(d, c);
    DestroyHandle(CLIENT_FAMILY_SETUP, b);
    DestroyHandle(CLIENT_FAMILY_DATABASE, c);
    DestroyHandle(CLIENT_FAMILY_DATABASE, d);
    EXPECT_EQ(released, 4);
}

TEST(ExportFrame, RunningCallKeepsTheObjectUntilItReturns)
{
    int released = 0;
    const int32_t handle = HandleList(CLIENT_FAMILY_DEVICE).Register(new TCounted(&released));
    {
        CHandleRef<TCounted> call(CLIENT_FAMILY_DEVICE, handle);
        DestroyHandle(CLIENT_FAMILY_DEVICE, handle);
        EXPECT_EQ(released, 0);
        EXPECT_THROW(HandleList(CLIENT_FAMILY_DEVICE).Acquire(handle), EInvalidHandle);
        EXPECT_EQ(std::string(HandleList(CLIENT_FAMILY_DEVICE).InvalidHandleText()), "Invalid device client handle.");
    }
    EXPECT_EQ(released, 1);
}
