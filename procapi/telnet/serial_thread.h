// The byte transport of the text-port client: one TCP port of the serial port
// library and a worker thread that opens it, reads into a receive buffer,
// hands the bytes to a derived class, sends on request and traces every byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/thread.h"
#include "serial/client/serial_port.h"

namespace TaviTelnet {

using ::ClientError;
using ::SerialPort;
using ::ByteTraceLine;

constexpr int32_t kReceiveBufferSize = 2048;

class SerialThread : public CThread {
public:
    // read_limit 0: reads fill the free buffer space.
    SerialThread(const char* host, int32_t port, int32_t read_limit);

    std::string GetName() const override { return "SerialThread"; }
    const char* GetTypeName() const override { return "SerialThread"; }

    // Opens the port with the thread's stop event; raises ClientError.
    void Open();
    // Bytes written, or -1 after a failure (traced and passed to HandleException).
    int32_t SendData(const void* buffer, int32_t length);

    bool Opened() const { return m_opened.load(); }
    bool Terminated() const { return m_terminated.load(); }
    const std::string& PortName() const { return m_portName; }
    void SetTrace(bool trace) { m_trace = trace; }

    // The size the next read asks for.
    int32_t NextReadSize() const;

protected:
    ~SerialThread() override = default;

    void Execute() override;
    // The bytes consumed of the buffer; the rest is kept for the next call.
    virtual int32_t DataReceived(char* buffer, int32_t count) = 0;
    virtual void HandleException() = 0;
    virtual void HandleTerminating() {}

    // Hands the received bytes on and keeps what was not consumed (tests call it).
    void Deliver(int32_t count);
    int32_t Buffered() const { return m_buffered; }
    char* ReceiveBuffer() { return m_buffer; }

private:
    void Trace(bool received, const char* bytes, int32_t count);

    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_terminated{false};
    int32_t m_readLimit;
    SerialPort m_port;
    std::mutex m_sendLock;
    char m_buffer[kReceiveBufferSize + 1] = {};
    int32_t m_buffered = 0;
    bool m_trace = true;
    std::string m_portName;
};

}  // namespace TaviTelnet
