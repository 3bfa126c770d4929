// A small owner of the telegram layer for the end-to-end tests: a user-port
// listen thread on an ephemeral port (printed as "PORT <n>" on stdout) and one
// session thread per client with a command connection. The connection answers
// inquiry, synchronisation, alive check and disconnect by itself; every other
// command is echoed back as: 0, uint32 command id, bool request flag, block of
// the rest of the payload. The program ends when its standard input closes.
#include <unistd.h>

#include <cstdio>

#include "base/listen_thread.h"
#include "base/qsmii_komm.h"
#include "base/socket_list_thread.h"
#include "base/telegram_frame.h"

namespace {

class OwnerConnection : public CQSMIIKomm {
public:
    explicit OwnerConnection(int32_t owner_id) : CQSMIIKomm(true, owner_id) {}
    void FillInquiry(CCMD_Inquiry_Result& inquiry) override
    {
        inquiry.m_makerName = "Quandrel GmbH";
        inquiry.m_productName = "Halcyra";
        inquiry.m_text3 = "telegram";
        inquiry.m_text4 = "owner";
        const int32_t values[9] = {0, 6, 0, 5, 1, -1, -1, -1, 0};
        for (int i = 0; i < 9; ++i)
            inquiry.m_values[i] = values[i];
    }
};

class OwnerSession : public CSocketListThread {
public:
    explicit OwnerSession(const TAcceptedSocket& accepted) : m_accepted(accepted) {}
    const char* GetTypeName() const override { return "OwnerSession"; }

protected:
    void Execute() override
    {
        OwnerConnection connection(GetNumber());
        connection.Attach(m_accepted);
        try {
            for (;;) {
                uint32_t id = 0;
                bool request = false;
                if (connection.WaitForCommand(id, request, -1) != WAIT_COMMAND_OK)
                    break;
                CQSMIIBuf& in = connection.GetReceiveBuffer();
                const int32_t rest = in.GetLength();
                CQSMIIBuf echo;
                echo.StartCommand(telegram::kReplySuccess, false);
                echo.WriteUInt32(id);
                echo.WriteBool(request);
                echo.WriteBlock(in.GetPosition(), rest);
                in.Clear();
                connection.SendBuffer(echo, true);
            }
        } catch (const std::exception& e) {
            fprintf(stderr, "session ended: %s\n", e.what());
        }
    }

private:
    TAcceptedSocket m_accepted;
};

class Owner : public CWaitThreadOwner {
public:
    void CreateSessionThread(int32_t /*port_kind*/, const TAcceptedSocket& accepted) override
    {
        auto* session = new OwnerSession(accepted);
        if (!session->StartThread(false, true)) {
            close(accepted.socket);
            session->Release();
        }
    }
};

}  // namespace

int main()
{
    Owner owner;
    CGeneralWaitThread* listener = StartWaitThread(WAIT_PORT_USER, 0, &owner, true);
    if (listener == nullptr || !owner.GetWaitThreadState(WAIT_PORT_USER).event.Wait(10000)) {
        fprintf(stderr, "cannot listen\n");
        return 1;
    }
    for (int i = 0; i < 1000 && listener->GetListeningPort() == 0; ++i)
        usleep(10000);
    printf("PORT %d\n", listener->GetListeningPort());
    fflush(stdout);

    char drain[256];
    while (read(STDIN_FILENO, drain, sizeof drain) > 0) {
    }
    const bool stopped = ShutdownSocketThreads(true);
    listener->Release();
    return stopped ? 0 : 2;
}
