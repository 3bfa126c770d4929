#include "base/tcp_buffer.h"

#include <unistd.h>

#include <cstring>

#include "base/basic_string.h"
#include "base/debug_out.h"
#include "base/exception.h"
#include "base/socket.h"
#include "base/telegram_frame.h"
#include "compat/socket_errors.h"

using namespace telegram;

CTCPBuffer::CTCPBuffer()
    : m_pos(kHeaderSize),
      m_mark(false),
      m_markLength(0),
      m_markPos(kHeaderSize),
      m_length(0),
      m_storage(kInitialStorage, kMaxTelegram, kStorageStep)
{
}

CTCPBuffer::~CTCPBuffer() = default;

uint8_t* CTCPBuffer::Reserve(int32_t count)
{
    if (count < 0)
        throw EException("CTCPBuffer: negative reserve", 0, EXCEPTION_CATEGORY_VIRTUALBUF);
    const uint64_t needed = static_cast<uint64_t>(count) + static_cast<uint64_t>(m_length) + kFrameOverhead;
    if (needed > m_storage.Committed()) {
        if (needed > static_cast<uint64_t>(kMaxTelegram))
            throw EException("TVirtualBuffer: Can't grow any more.", 210, EXCEPTION_CATEGORY_VIRTUALBUF);
        m_storage.Grow(static_cast<uint32_t>(needed));
        m_pos = kHeaderSize + m_length;
    }
    uint8_t* room = m_storage.Data() + m_pos;
    m_pos += count;
    m_length += count;
    return room;
}

void CTCPBuffer::Reset()
{
    m_pos = kHeaderSize;
    m_length = 0;
}

bool CTCPBuffer::Clear()
{
    m_mark = false;
    Reset();
    return true;
}

void CTCPBuffer::Rewind() { m_pos = kHeaderSize; }

void CTCPBuffer::LoadPayload(const void* data, int32_t count)
{
    Reset();
    WriteBytes(data, count);
    Rewind();
}

void CTCPBuffer::Seal()
{
    uint8_t* data = m_storage.Data();
    const uint32_t total = static_cast<uint32_t>(m_length + kFrameOverhead);
    PutLE32(data + kHeaderSize + m_length, kPlainTrailer);
    PutLE32(data, total ^ kBeginSignature);
    PutLE32(data + 4, total);
}

bool CTCPBuffer::CheckBegin() const
{
    const uint8_t* data = m_storage.Data();
    return (GetLE32(data) ^ GetLE32(data + 4)) == kBeginSignature;
}

bool CTCPBuffer::CheckEnd()
{
    uint8_t* payload = m_storage.Data() + kHeaderSize;
    const uint32_t trailer = GetLE32(payload + m_length);
    if (trailer == kPlainTrailer)
        return true;
    const uint32_t code = trailer - kCodedTrailerBase;
    if (code > 255)
        return false;
    if (code != kCodeInverted)
        throw EException("UNKNOWN CODE");
    for (int32_t i = 0; i < m_length; ++i)
        payload[i] = static_cast<uint8_t>(~payload[i]);
    return true;
}

int32_t CTCPBuffer::TotalLength() const
{
    return static_cast<int32_t>(GetLE32(m_storage.Data() + 4));
}

void CTCPBuffer::Consume(int32_t count)
{
    m_pos += count;
    m_length -= count;
}

// ---- raw values ----

int32_t CTCPBuffer::WriteRaw(uint64_t value, int32_t width)
{
    uint8_t* p = Reserve(width);
    for (int32_t i = 0; i < width; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    return 0;
}

int32_t CTCPBuffer::ReadRaw(uint64_t& value, int32_t width)
{
    if (m_length < width)
        return kStatusMissing;
    const uint8_t* p = m_storage.Data() + m_pos;
    uint64_t v = 0;
    for (int32_t i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    value = v;
    Consume(width);
    return 0;
}

int32_t CTCPBuffer::WriteRawInt64(int64_t value) { return WriteRaw(static_cast<uint64_t>(value), 8); }
int32_t CTCPBuffer::WriteRawInt32(int32_t value) { return WriteRaw(static_cast<uint32_t>(value), 4); }
int32_t CTCPBuffer::WriteRawInt16(int16_t value) { return WriteRaw(static_cast<uint16_t>(value), 2); }
int32_t CTCPBuffer::WriteRawInt8(int8_t value) { return WriteRaw(static_cast<uint8_t>(value), 1); }
int32_t CTCPBuffer::WriteRawUInt64(uint64_t value) { return WriteRaw(value, 8); }
int32_t CTCPBuffer::WriteRawUInt32(uint32_t value) { return WriteRaw(value, 4); }
int32_t CTCPBuffer::WriteRawUInt16(uint16_t value) { return WriteRaw(value, 2); }
int32_t CTCPBuffer::WriteRawUInt8(uint8_t value) { return WriteRaw(value, 1); }

namespace {

template <class T>
int32_t ReadAs(CTCPBuffer& buffer, int32_t (CTCPBuffer::*read)(uint64_t&, int32_t), T& value)
{
    uint64_t raw = 0;
    const int32_t status = (buffer.*read)(raw, static_cast<int32_t>(sizeof(T)));
    if (status == 0)
        value = static_cast<T>(raw);
    return status;
}

}  // namespace

int32_t CTCPBuffer::ReadRawInt64(int64_t& value) { return ReadAs(*this, &CTCPBuffer::ReadRaw, value); }
int32_t CTCPBuffer::ReadRawInt32(int32_t& value) { return ReadAs(*this, &CTCPBuffer::ReadRaw, value); }
int32_t CTCPBuffer::ReadRawInt16(int16_t& value) { return ReadAs(*this, &CTCPBuffer::ReadRaw, value); }
int32_t CTCPBuffer::ReadRawInt8(int8_t& value) { return ReadAs(*this, &CTCPBuffer::ReadRaw, value); }
int32_t CTCPBuffer::ReadRawUInt64(uint64_t& value) { return ReadAs(*this, &CTCPBuffer::ReadRaw, value); }
int32_t CTCPBuffer::ReadRawUInt32(uint32_t& value) { return ReadAs(*this, &CTCPBuffer::ReadRaw, value); }
int32_t CTCPBuffer::ReadRawUInt16(uint16_t& value) { return ReadAs(*this, &CTCPBuffer::ReadRaw, value); }
int32_t CTCPBuffer::ReadRawUInt8(uint8_t& value) { return ReadAs(*this, &CTCPBuffer::ReadRaw, value); }

int32_t CTCPBuffer::ReadRawString(CBasicString& text)
{
    if (m_length < 4)
        return kStatusMissing;
    const int32_t k = static_cast<int32_t>(GetLE32(m_storage.Data() + m_pos));
    if (k < 0 || static_cast<int64_t>(m_length) - 4 < static_cast<int64_t>(k) + 1)
        return kStatusMissing;
    CBasicString result;
    result.Append(reinterpret_cast<const char*>(m_storage.Data() + m_pos + 4), k);
    text = result;
    Consume(4 + k + 1);
    return 0;
}

int32_t CTCPBuffer::WriteRawString(const CBasicString& text)
{
    const int32_t k = text.Length();
    uint8_t* p = Reserve(4 + k + 1);
    PutLE32(p, static_cast<uint32_t>(k));
    std::memcpy(p + 4, text.Text(), static_cast<size_t>(k));
    p[4 + k] = 0;
    return 0;
}

// ---- state and navigation ----

bool CTCPBuffer::IsEmpty() const { return m_length == 0; }

int32_t CTCPBuffer::GetLength() const { return m_length; }

int32_t CTCPBuffer::PeekInt32() const
{
    if (m_length < 4)
        return 0;
    return static_cast<int32_t>(GetLE32(m_storage.Data() + m_pos));
}

int32_t CTCPBuffer::ExpectTag(uint8_t code)
{
    if (m_length <= 0)
        return 0;
    const uint8_t tag = m_storage.Data()[m_pos];
    if ((tag & kTagCodeMask) != code)
        return kStatusWrongTag;
    if ((tag & kTagPlainFlag) == 0)
        return kStatusTagFlagClear;
    Consume(1);
    return 0;
}

int32_t CTCPBuffer::ReadTag(uint8_t code, uint8_t& flags)
{
    if (m_length <= 0)
        return 0;
    const uint8_t tag = m_storage.Data()[m_pos];
    if ((tag & kTagCodeMask) != code)
        return kStatusWrongTag;
    flags = static_cast<uint8_t>(tag & kTagFlagMask);
    Consume(1);
    return 0;
}

int32_t CTCPBuffer::WriteBytes(const void* data, int32_t count)
{
    if (data == nullptr || count <= 0)
        return 0;
    std::memcpy(Reserve(count), data, static_cast<size_t>(count));
    return 0;
}

int32_t CTCPBuffer::ReadBytes(void* data, int32_t count)
{
    if (count < 0 || m_length < count)
        return kStatusMissing;
    if (data != nullptr && count > 0)
        std::memcpy(data, m_storage.Data() + m_pos, static_cast<size_t>(count));
    Consume(count);
    if (m_length == 0)
        Reset();
    return 0;
}

int32_t CTCPBuffer::PeekBlockLength()
{
    SaveMark();
    int32_t length = kStatusMissing;
    if (m_length >= 5 && ExpectTag(kTagBlock) == 0) {
        int32_t value = 0;
        if (ReadRawInt32(value) == 0)
            length = value;
    }
    RestoreMark();
    return length;
}

bool CTCPBuffer::Discard()
{
    const bool nothingLeft = m_length == 0;
    Clear();
    return nothingLeft;
}

bool CTCPBuffer::ExpectInt32(int32_t value)
{
    if (m_length < 4 || PeekInt32() != value)
        return false;
    Consume(4);
    return true;
}

int32_t CTCPBuffer::CheckConsumed(int32_t status)
{
    if (Discard())
        return status;
    DebugOutWarning("\n### %p DATA IN BUFFER LOST!!! ###\n\n",
                    reinterpret_cast<void*>(static_cast<uintptr_t>(gettid())));
    return status != 0 ? status : kStatusDataLeft;
}

// The mark keeps both the length and the position, so that it restores a
// parse as well as a build.
bool CTCPBuffer::SaveMark()
{
    m_mark = true;
    m_markLength = m_length;
    m_markPos = m_pos;
    return true;
}

bool CTCPBuffer::PeekBytes(void* data, int32_t count) const
{
    if (count < 0 || m_length < count)
        return false;
    if (data != nullptr && count > 0)
        std::memcpy(data, m_storage.Data() + m_pos, static_cast<size_t>(count));
    return true;
}

bool CTCPBuffer::RestoreMark()
{
    if (!m_mark)
        return false;
    m_length = m_markLength;
    m_pos = m_markPos;
    m_mark = false;
    return true;
}

bool CTCPBuffer::Skip(int32_t count)
{
    if (count < 0 || m_length < count)
        return false;
    Consume(count);
    if (m_length == 0)
        Reset();
    return true;
}

uint8_t* CTCPBuffer::GetPosition() { return m_storage.Data() + m_pos; }

// ---- sending ----

// Sends length bytes through send (a stream send or a datagram send),
// looping over partial sends.
template <class Send>
static int32_t SendAllBytes(const uint8_t* data, int32_t length, Send send)
{
    while (length > 0) {
        const int32_t sent = send(data, length);
        if (sent < 0)
            return kSocketError;
        if (sent == 0) {
            DebugOut("CONNECTION CLOSED DURING SEND...\n");
            return kErrorClosed;
        }
        data += sent;
        length -= sent;
    }
    return 0;
}

int32_t CTCPBuffer::SendLoop(CSocket& connection, const uint8_t* data, int32_t length)
{
    return SendAllBytes(data, length, [&](const uint8_t* d, int32_t n) { return connection.SendStream(d, n); });
}

int32_t CTCPBuffer::SendTcp(CSocket& connection, bool reset_after)
{
    Seal();
    if (!reset_after)
        SaveMark();
    if (!connection.IsConnected() && m_length != 0)
        return kErrorNotConnected;
    const int32_t result = SendLoop(connection, m_storage.Data(), m_length + kFrameOverhead);
    if (result != 0)
        return result;
    if (reset_after)
        Reset();
    else
        RestoreMark();
    return 0;
}

int32_t CTCPBuffer::SendFrames(CSocket& connection, const uint8_t* data, int32_t length)
{
    if (!connection.IsConnected())
        return kErrorNotConnected;
    return SendLoop(connection, data, length);
}

int32_t CTCPBuffer::SendRaw(CSocket& connection, uint8_t* data, int32_t length)
{
    if (data == nullptr || length < kFrameOverhead || length > kMaxTelegram)
        return 10040;  // WSAEMSGSIZE: not a telegram image
    PutLE32(data, static_cast<uint32_t>(length) ^ kBeginSignature);
    PutLE32(data + 4, static_cast<uint32_t>(length));
    PutLE32(data + length - kTrailerSize, kPlainTrailer);
    if (!connection.IsConnected())
        return kErrorNotConnected;
    return SendLoop(connection, data, length);
}

int32_t CTCPBuffer::SendDatagram(CSocket& connection, uint32_t address, int32_t port, bool broadcast)
{
    Seal();
    const int32_t result =
        SendAllBytes(m_storage.Data(), m_length + kFrameOverhead, [&](const uint8_t* d, int32_t n) {
            return broadcast ? connection.SendBroadcastDatagram(d, n, address, port)
                             : connection.SendDatagram(d, n, address, port);
        });
    if (result != 0)
        return result;
    Reset();
    return 0;
}

int32_t CTCPBuffer::SendUdp(CSocket& connection, uint32_t address, int32_t port)
{
    return SendDatagram(connection, address, port, false);
}

// An unknown host name is refused: its stand-in address 255.255.255.255 would
// broadcast the telegram from a socket that once sent a broadcast.
int32_t CTCPBuffer::SendUdpTo(CSocket& connection, const char* host, int32_t port)
{
    uint32_t address = 0;
    if (!ResolveHostName(host, address))
        return compat::kWsaHostNotFound;
    return SendDatagram(connection, address, port, false);
}

int32_t CTCPBuffer::SendBroadcast(CSocket& connection, uint32_t address, int32_t port)
{
    return SendDatagram(connection, address, port, true);
}

// ---- receiving ----

// Reads count bytes, looping over partial reads. With a time limit every read
// waits for data first; a wait that runs out before the first byte of a
// telegram is a quiet time-out (0 with timed_out), one that runs out later is
// an error: the rest of that telegram would be taken for the next header.
int32_t CTCPBuffer::ReceiveExactly(CSocket& connection, uint8_t* into, int32_t count, int32_t timeout_seconds,
                                   bool header, bool& timed_out)
{
    int32_t got = 0;
    while (got < count) {
        if (timeout_seconds != -1) {
            const int32_t ready = connection.WaitReadable(CSocket::SecondsToWaitMs(timeout_seconds));
            if (ready < 0)
                return compat::LastSocketError();
            if (ready == 0) {
                timed_out = true;
                Reset();
                return (header && got == 0) ? 0 : kErrorTimedOut;
            }
        }
        const int32_t r = connection.ReceiveStream(into + got, count - got);
        if (r < 0)
            return timeout_seconds != -1 && !header ? compat::LastSocketError() : kSocketError;
        if (r == 0) {
            if (header)
                DebugOut("CONNECTION CLOSED DURING RECIVE...\n");
            else if (timeout_seconds != -1)
                DebugOut("CONNECTION CLOSED DURING RECV #2...\n");
            return kErrorClosed;
        }
        got += r;
    }
    return 0;
}

int32_t CTCPBuffer::CheckedTotal()
{
    if (!CheckBegin()) {
        DebugOutError("WRONG BUFFER BEGIN SIGNATURE\n");
        Reset();
        return -1;
    }
    // The length is checked before anything is allocated for it.
    const int32_t total = TotalLength();
    if (total < kFrameOverhead || total > kMaxTelegram) {
        DebugOutError("WRONG TELEGRAM LENGTH : %d\n", total);
        Reset();
        return -1;
    }
    if (static_cast<uint32_t>(total) > m_storage.Committed())
        m_storage.Grow(static_cast<uint32_t>(total));
    Reset();
    return total;
}

int32_t CTCPBuffer::FinishFrame(int32_t total)
{
    m_length = total - kFrameOverhead;
    if (!CheckEnd()) {
        Reset();
        DebugOutError("SEVERE TCP ERROR !!! WRONG FRAME !!!\n");
        DebugOutError("DATA SIZE : %d", total);
        return kErrorClosed;
    }
    m_pos = kHeaderSize;
    return 0;
}

int32_t CTCPBuffer::ReceiveTcp(CSocket& connection, int32_t timeout_seconds, bool& timed_out)
{
    timed_out = false;
    Reset();
    if (!connection.IsConnected())
        return kErrorNotConnected;

    int32_t result = ReceiveExactly(connection, m_storage.Data(), kHeaderSize, timeout_seconds, true, timed_out);
    if (result != 0 || timed_out)
        return result;
    const int32_t total = CheckedTotal();
    if (total < 0)
        return kErrorClosed;

    result = ReceiveExactly(connection, m_storage.Data() + kHeaderSize, total - kHeaderSize, timeout_seconds,
                            false, timed_out);
    if (result != 0) {
        Reset();
        return result;
    }
    return FinishFrame(total);
}

int32_t CTCPBuffer::LoadFrame(const uint8_t* data, size_t size, int32_t& used)
{
    used = 0;
    Reset();
    if (size < static_cast<size_t>(kHeaderSize))
        return kFrameIncomplete;
    std::memcpy(m_storage.Data(), data, kHeaderSize);
    const int32_t total = CheckedTotal();
    if (total < 0)
        return kErrorClosed;
    if (size < static_cast<size_t>(total))
        return kFrameIncomplete;
    std::memcpy(m_storage.Data() + kHeaderSize, data + kHeaderSize, static_cast<size_t>(total - kHeaderSize));
    const int32_t result = FinishFrame(total);
    if (result == 0)
        used = total;
    return result;
}

int32_t CTCPBuffer::ReceiveUdp(CSocket& connection, int32_t port)
{
    Reset();
    const int32_t received = connection.ReceiveDatagram(port, m_storage.Data(), kMaxUdpTelegram);
    if (received < 0)
        return kSocketError;
    if (received == 0) {
        DebugOut("SOCKET CLOSED DURING RECV UDP PACKET...\n");
        return kErrorClosed;
    }
    // A datagram too short for header and trailer is dropped.
    if (received < kFrameOverhead || !CheckBegin()) {
        Reset();
        return kErrorClosed;
    }
    m_length = received - kFrameOverhead;
    if (!CheckEnd()) {
        const int32_t total = TotalLength();
        Reset();
        DebugOutWarning("SEVERE TCP ERROR !!! WRONG FRAME !!!\n");
        DebugOutWarning("DATA SIZE : %d", total);
        return kErrorClosed;
    }
    m_pos = kHeaderSize;
    return 0;
}
