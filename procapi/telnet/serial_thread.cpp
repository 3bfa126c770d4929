#include "procapi/telnet/serial_thread.h"

#include <cstring>

#include "base/debug_out.h"

namespace TaviTelnet {

namespace {

constexpr int32_t kReadTimeoutMs = 1000;
constexpr int32_t kSendTimeoutMs = 500;
constexpr int32_t kIdleStepMs = 500;
constexpr int32_t kColorReceived = 2;
constexpr int32_t kColorSent = 4;

}  // namespace

SerialThread::SerialThread(const char* host, int32_t port, int32_t read_limit)
    : CThread(true), m_readLimit(read_limit), m_port(host, port), m_portName(std::string(host) + ":" + std::to_string(port))
{
}

void SerialThread::Open()
{
    m_opened = false;
    try {
        m_port.Initialize(GetStopEvent().fd());
    } catch (const ClientError& error) {
        DebugOutNotice("SerialThread::Open: %s\n", error.what());
        throw;
    }
    m_opened = true;
}

void SerialThread::Trace(bool received, const char* bytes, int32_t count)
{
    if (!m_trace || count <= 0)
        return;
    const std::string line = ByteTraceLine(received, m_portName, reinterpret_cast<const uint8_t*>(bytes), count);
    DebugOutColor(received ? kColorReceived : kColorSent, "%s %s\n", received ? "<<<<<" : ">>>>>", line.c_str());
}

int32_t SerialThread::SendData(const void* buffer, int32_t length)
{
    std::lock_guard<std::mutex> guard(m_sendLock);
    try {
        m_port.WriteDataAsync(buffer, length);
        const int32_t count = m_port.WriteDataComplete(kSendTimeoutMs);
        Trace(false, static_cast<const char*>(buffer), count);
        return count;
    } catch (const ClientError& error) {
        DebugOutNotice("SerialThread::SendData: %s\n", error.what());
        HandleException();
        return -1;
    }
}

int32_t SerialThread::NextReadSize() const
{
    const int32_t free_space = kReceiveBufferSize - m_buffered;
    return m_readLimit != 0 && m_readLimit < free_space ? m_readLimit : free_space;
}

void SerialThread::Deliver(int32_t count)
{
    const int32_t total = m_buffered + count;
    const int32_t consumed = DataReceived(m_buffer, total);
    if (consumed != 0) {
        const int32_t rest = consumed >= total ? 0 : total - consumed;
        if (rest > 0)
            std::memmove(m_buffer, m_buffer + consumed, static_cast<size_t>(rest));
        m_buffered = rest;
        m_buffer[rest] = '\0';
    } else {
        m_buffered = total;
        if (m_buffered >= kReceiveBufferSize)
            m_buffered = 0;
    }
}

void SerialThread::Execute()
{
    while (!IsStopRequested()) {
        if (!m_opened) {
            GetStopEvent().Wait(kIdleStepMs);
            continue;
        }
        int32_t count = 0;
        try {
            m_port.ReadDataAsync(m_buffer + m_buffered, NextReadSize());
            count = m_port.ReadDataComplete(kReadTimeoutMs);
            Trace(true, m_buffer + m_buffered, count);
        } catch (const ClientError& error) {
            DebugOutNotice("SerialThread::Execute: %s\n", error.what());
            HandleException();
            break;
        }
        if (count < 0)
            break;
        if (count > 0)
            Deliver(count);
    }
    m_terminated = true;
    HandleTerminating();
}

}  // namespace TaviTelnet
