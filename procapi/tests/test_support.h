// Test support: the scripted Python server peer, the debug output collected
// from the debug pipe, and small helpers.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The peer of fake_server.py, driven line by line.
class FakeServer {
public:
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    bool Started() const { return m_mainPort > 0; }
    int32_t MainPort() const { return m_mainPort; }
    int32_t BackPort() const { return m_backPort; }
    // Sends a command line and returns the answer line ("" when none came).
    std::string Ask(const std::string& command, int timeout_ms = 30000);
    // The hex payload of "got <hex>", else the whole answer.
    std::string Recv(const std::string& channel, int seconds = 15);

private:
    std::string ReadLine(int timeout_ms);

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
    int32_t m_mainPort = 0;
    int32_t m_backPort = 0;
};

// Every debug output line of the process, through the debug pipe of a run
// folder of its own.
class LogCapture {
public:
    static LogCapture& Instance();
    // True when a line containing text came within timeout_ms.
    bool WaitFor(const std::string& text, int timeout_ms = 5000);
    bool Contains(const std::string& text);
    std::vector<std::string> Lines();
    // When the first line containing text arrived.
    std::optional<std::chrono::steady_clock::time_point> TimeOf(const std::string& text);
    void Clear();

private:
    LogCapture();
    void Run();

    std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::vector<std::chrono::steady_clock::time_point> m_times;
    std::thread m_reader;
};

extern const char* const kChallenge;

// The peer's side of a good one-user login (challenge, then channel id) and,
// when asked, of the back channel's login: the payloads received, in order.
std::vector<std::string> ServeLogin(FakeServer& fake, int32_t channel, bool back_channel = false,
                                    const std::string& challenge = kChallenge);

// A port on 127.0.0.1 where nothing listens.
int32_t ClosedPort();

// Hex of a text's bytes.
std::string Hex(const std::string& text);
// Hex of little-endian values.
std::string HexLE32(uint32_t value);
// Hex of a telegram's string and 32-bit integer fields.
std::string StringField(const std::string& text);
std::string Int32Field(int32_t value);
