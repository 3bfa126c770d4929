// CTCPBuffer: the raw layer of the telegram buffer. It builds and parses the
// payload of one telegram in a growable storage (1024 bytes at first, 4096-byte
// steps, at most 1 MiB; the frame header takes the first 8 bytes), frames it and
// moves it over a socket. Frame layout: base/telegram_frame.h.
//
// While building, the length is the number of payload bytes written and the
// position is at byte 8 + length. While parsing (after a receive), the length is
// the number of payload bytes not yet read and the position is the next byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qsmii_buf_io.h"
#include "base/virtual_buffer.h"

class CSocket;

class CTCPBuffer : public CQSMIIBufIO {
public:
    CTCPBuffer();
    ~CTCPBuffer() override;
    CTCPBuffer(const CTCPBuffer&) = delete;
    CTCPBuffer& operator=(const CTCPBuffer&) = delete;

    int32_t WriteRawInt64(int64_t value) override;
    int32_t WriteRawInt32(int32_t value) override;
    int32_t WriteRawInt16(int16_t value) override;
    int32_t WriteRawInt8(int8_t value) override;
    int32_t ReadRawInt64(int64_t& value) override;
    int32_t ReadRawInt32(int32_t& value) override;
    int32_t ReadRawInt16(int16_t& value) override;
    int32_t ReadRawInt8(int8_t& value) override;
    int32_t WriteRawUInt64(uint64_t value) override;
    int32_t WriteRawUInt32(uint32_t value) override;
    int32_t WriteRawUInt16(uint16_t value) override;
    int32_t WriteRawUInt8(uint8_t value) override;
    int32_t ReadRawString(CBasicString& text) override;
    int32_t WriteRawString(const CBasicString& text) override;
    int32_t ReadRawUInt64(uint64_t& value) override;
    int32_t ReadRawUInt32(uint32_t& value) override;
    int32_t ReadRawUInt16(uint16_t& value) override;
    int32_t ReadRawUInt8(uint8_t& value) override;
    bool IsEmpty() const override;
    int32_t GetLength() const override;
    int32_t PeekInt32() const override;
    int32_t ExpectTag(uint8_t code) override;
    int32_t ReadTag(uint8_t code, uint8_t& flags) override;
    int32_t WriteBytes(const void* data, int32_t count) override;
    int32_t ReadBytes(void* data, int32_t count) override;
    int32_t PeekBlockLength() override;
    bool Discard() override;
    bool ExpectInt32(int32_t value) override;
    int32_t CheckConsumed(int32_t status) override;
    bool SaveMark() override;
    bool PeekBytes(void* data, int32_t count) const override;
    bool RestoreMark() override;
    bool Skip(int32_t count) override;
    uint8_t* GetPosition() override;

    // Makes room for count more payload bytes and hands back where they go; the
    // position and the length advance by count. Throws EException past 1 MiB.
    uint8_t* Reserve(int32_t count);
    // Position to byte 8, length 0; the mark stays.
    void Reset();
    // Clears the mark and resets; true.
    bool Clear();
    // Turns what was built into a parse: position to byte 8, the length kept.
    void Rewind();
    // Takes the bytes as a received payload (position at byte 8, length count).
    void LoadPayload(const void* data, int32_t count);
    // Writes the header and the plain trailer around the current payload.
    void Seal();
    // Word 0 XOR word 1 is the begin signature.
    bool CheckBegin() const;
    // Checks the trailer behind the payload (length bytes from byte 8); undoes an
    // inverted payload. False for a foreign trailer; throws EException
    // "UNKNOWN CODE" for a coded trailer of any code but 1.
    bool CheckEnd();
    // Word 1 of the header.
    int32_t TotalLength() const;

    // Send and receive. Results: 0 success (also a time-out before anything of a
    // telegram arrived, with timed_out set); -1 a socket error; 10054 the peer
    // closed the connection or the frame was refused; 10057 not connected; 10060
    // the time limit ran out in the middle of a telegram; another Winsock number
    // for a socket error in a timed receive.
    int32_t SendTcp(CSocket& connection, bool reset_after);
    // Addresses in host byte order.
    int32_t SendUdp(CSocket& connection, uint32_t address, int32_t port);
    // host: a dotted address or a host name; an unknown name gives 11001.
    int32_t SendUdpTo(CSocket& connection, const char* host, int32_t port);
    int32_t SendBroadcast(CSocket& connection, uint32_t address, int32_t port);
    // timeout_seconds -1: no limit.
    int32_t ReceiveTcp(CSocket& connection, int32_t timeout_seconds, bool& timed_out);
    int32_t ReceiveUdp(CSocket& connection, int32_t port);
    // The first frame of size bytes of a stream, with the checks and reports
    // of ReceiveTcp: 0 with the frame loaded and used set to its length;
    // kFrameIncomplete when its bytes are not all there yet (nothing loaded);
    // kErrorClosed when it is refused. Throws as ReceiveTcp for a coded
    // trailer of an unknown code.
    int32_t LoadFrame(const uint8_t* data, size_t size, int32_t& used);
    // Frames a caller-owned telegram image of total length bytes in place
    // (header and trailer) and sends it.
    static int32_t SendRaw(CSocket& connection, uint8_t* data, int32_t length);
    // Sends length bytes of ready telegram images as they are (0 or as SendTcp).
    static int32_t SendFrames(CSocket& connection, const uint8_t* data, int32_t length);

    // The frame image: header, payload, trailer (valid after Seal or a receive).
    const uint8_t* FrameData() const { return m_storage.Data(); }
    uint32_t CommittedSize() const { return m_storage.Committed(); }

protected:
    // Fixed-width little-endian values.
    int32_t WriteRaw(uint64_t value, int32_t width);
    int32_t ReadRaw(uint64_t& value, int32_t width);
    // Advances the position past count bytes of a parse (no reset at the end).
    void Consume(int32_t count);

private:
    static int32_t SendLoop(CSocket& connection, const uint8_t* data, int32_t length);
    // With the 8 header bytes in the storage: the frame's total length (room
    // made for it), or -1 when the header is refused (reported).
    int32_t CheckedTotal();
    // With the whole frame in the storage: 0 with the payload ready to read,
    // or kErrorClosed when the trailer is refused (reported).
    int32_t FinishFrame(int32_t total);
    int32_t SendDatagram(CSocket& connection, uint32_t address, int32_t port, bool broadcast);
    int32_t ReceiveExactly(CSocket& connection, uint8_t* into, int32_t count, int32_t timeout_seconds,
                           bool header, bool& timed_out);

    int32_t m_pos;  // offset of the position in the storage
    bool m_mark;
    int32_t m_markLength;
    int32_t m_markPos;
    int32_t m_length;
    TVirtualBuffer m_storage;
};
