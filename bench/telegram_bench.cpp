// Telegram layer benchmarks: a command telegram carrying CrossSwitch written and
// read back, and framed telegrams over a loopback TCP connection.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/command_telegrams.h"
#include "base/ip_connection.h"
#include "base/qsmii_buf.h"
#include "messages/actions/actions.h"
#include "messages/message_telegram_codec.h"

using namespace TaviAPI_Namespace;

namespace {

void BM_CrossSwitchCommandEncodeDecode(benchmark::State& state)
{
    InstallMessageTelegramCodec();
    CActCrossSwitch* action = new CActCrossSwitch(12, 3, 0);
    action->SetSender(5);
    CQSMIIBuf buffer;
    for (auto _ : state) {
        buffer.StartCommand(CMD_TAVIACTION, false);
        CCMD_TaviAction out(action, 7);
        out.Write(buffer);
        buffer.Rewind();
        int32_t id = 0;
        buffer.ReadRawInt32(id);
        CCMD_TaviAction in;
        if (in.Read(buffer) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(in.GetMessage());
    }
    action->Release();
}
BENCHMARK(BM_CrossSwitchCommandEncodeDecode);

// Two of our connections joined by one loopback TCP connection.
struct LoopbackPair {
    CIPConnection sender{false, 0};
    CIPConnection receiver{false, 0};

    LoopbackPair()
    {
        CSocket listener(false, 0);
        listener.Listen(0);
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(listener.GetLocalPort()));
        connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
        TAcceptedSocket accepted;
        listener.ListenAccept(0, 5);
        listener.TakeAccepted(accepted);
        receiver.Attach(accepted);
        TAcceptedSocket own{client, 0, "127.0.0.1"};
        sender.Attach(own);
    }
};

void BM_LoopbackFrame(benchmark::State& state)
{
    const int32_t payload = static_cast<int32_t>(state.range(0));
    LoopbackPair pair;
    std::vector<uint8_t> bytes(static_cast<size_t>(payload - 4), 0x5A);
    std::atomic<bool> done{false};
    std::atomic<int64_t> received{0};
    std::thread reader([&] {
        try {
            while (!done.load()) {
                pair.receiver.Receive();
                received.fetch_add(1);
            }
        } catch (...) {
        }
    });
    int64_t sent = 0;
    CQSMIIBuf& buffer = pair.sender.GetSendBuffer();
    for (auto _ : state) {
        buffer.StartCommand(CMD_TAVIACTION, false);
        buffer.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        pair.sender.Send();
        ++sent;
    }
    while (received.load() < sent)
        std::this_thread::yield();
    done.store(true);
    pair.sender.TcpDisconnect();
    reader.join();
    state.SetBytesProcessed(sent * (payload + 12));
}
BENCHMARK(BM_LoopbackFrame)->Arg(100)->Arg(10 * 1024)->Arg(1024 * 1024 - 12)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
