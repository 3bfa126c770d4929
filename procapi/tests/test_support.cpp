#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/debug_out.h"
#include "compat/debug_pipe.h"
#include "base/tests/test_support.h"

extern char** environ;

FakeServer::FakeServer()
{
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // A peer that went away must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const std::string script = HALCYRA_FAKE_SERVER;
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()), nullptr};
    const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    m_in = to_child[1];
    m_out = from_child[0];
    if (spawned != 0) {
        m_pid = -1;
        return;
    }
    const std::string first = ReadLine(30000);
    std::sscanf(first.c_str(), "ports %d %d", &m_mainPort, &m_backPort);
}

FakeServer::~FakeServer()
{
    if (m_in >= 0) {
        const char quit[] = "quit\n";
        (void)!write(m_in, quit, sizeof quit - 1);
        close(m_in);
    }
    if (m_pid > 0) {
        for (int i = 0; i < 200; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            usleep(10000);
        }
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    if (m_out >= 0)
        close(m_out);
}

std::string FakeServer::ReadLine(int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || m_out < 0)
            return "";
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char chunk[65536];
        const ssize_t got = read(m_out, chunk, sizeof chunk);
        if (got <= 0)
            return "";
        m_pending.append(chunk, static_cast<size_t>(got));
    }
}

std::string FakeServer::Ask(const std::string& command, int timeout_ms)
{
    const std::string line = command + "\n";
    if (m_in < 0 || write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return "";
    return ReadLine(timeout_ms);
}

std::string FakeServer::Recv(const std::string& channel, int seconds)
{
    std::string answer = Ask("recv " + channel + " " + std::to_string(seconds), (seconds + 20) * 1000);
    return answer.rfind("got ", 0) == 0 ? answer.substr(4) : answer;
}

LogCapture& LogCapture::Instance()
{
    static LogCapture* capture = new LogCapture();  // lives to the end of the process
    return *capture;
}

LogCapture::LogCapture()
{
    const std::string folder = test_support::ProcessFolder("procapi-test");
    if (!folder.empty())
        setenv("HALCYRA_RUN_DIR", folder.c_str(), 1);
    // No test moves the machine's clock.
    setenv("HALCYRA_CLOCK_READONLY", "1", 1);
    auto* receiver = new compat::DebugPipeReceiver();
    DebugOutLevelMask.store(0xFF);
    SetDebugOutputDestination(0, DEBUGOUT_DEST_PIPE);
    m_reader = std::thread([this, receiver] {
        for (;;) {
            auto line = receiver->Receive(1000);
            if (line) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_lines.push_back(*line);
                m_times.push_back(std::chrono::steady_clock::now());
            }
        }
    });
    m_reader.detach();
}

bool LogCapture::Contains(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const std::string& line : m_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

bool LogCapture::WaitFor(const std::string& text, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!Contains(text)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> LogCapture::Lines()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

std::optional<std::chrono::steady_clock::time_point> LogCapture::TimeOf(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].find(text) != std::string::npos)
            return m_times[i];
    return std::nullopt;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
    m_times.clear();
}

const char* const kChallenge = "0123456789abcdef0123456789abcdef";

std::vector<std::string> ServeLogin(FakeServer& fake, int32_t channel, bool back_channel, const std::string& challenge)
{
    std::vector<std::string> seen;
    if (fake.Ask("accept main") != "ok")
        return seen;
    seen.push_back(fake.Recv("main"));
    fake.Ask("send main w:0 s:" + challenge);
    seen.push_back(fake.Recv("main"));
    fake.Ask("send main w:0 i:" + std::to_string(channel));
    if (back_channel && fake.Ask("accept back") == "ok") {
        seen.push_back(fake.Recv("back"));
        fake.Ask("send back w:0");
    }
    return seen;
}

int32_t ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

std::string Hex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string HexLE32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    return Hex(bytes);
}

std::string StringField(const std::string& text)
{
    return "91" + HexLE32(static_cast<uint32_t>(text.size())) + Hex(text) + "00";
}

std::string Int32Field(int32_t value) { return "89" + HexLE32(static_cast<uint32_t>(value)); }

namespace {

// The capture starts before any test writes a line.
LogCapture& g_capture = LogCapture::Instance();

}  // namespace
