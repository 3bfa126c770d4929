// CQSMIIKomm: the server's command connection. While its owner waits for the
// next command it answers the inquiry, the time synchronisation, the alive
// check and the disconnect by itself; every other command goes to the owner.
#pragma once

#include <cstdint>

#include "base/handshake_records.h"
#include "base/ip_connection.h"

// A time synchronisation may start again inside one that runs; deeper starts
// than this are refused like a bad start, so that a peer cannot nest them
// until the stack runs out.
constexpr int32_t SYNC_MAX_NESTING = 4;

class CQSMIIKomm : public CIPConnection {
public:
    CQSMIIKomm(bool keep_alive, int32_t owner_id) : CIPConnection(keep_alive, owner_id) {}
    ~CQSMIIKomm() override;

    // 0 with a command for the owner (its telegram in the buffer, positioned
    // after the id; id without bit 24, request = bit 24); 4 when nothing arrived
    // within timeout_seconds (-1: no limit); 5 when the peer disconnected (the
    // acknowledgement is sent and the connection closed). Socket failures throw
    // CIPConnectionException.
    int32_t WaitForCommand(uint32_t& id, bool& request, int32_t timeout_seconds) override;

    // Fills the inquiry reply (values 10 to 13 are 0 already).
    virtual void FillInquiry(CCMD_Inquiry_Result& inquiry) = 0;

private:
    int32_t RunSynchronisation(int32_t rounds);

    int32_t m_syncDepth = 0;  // synchronisations running inside one another
};

// The requesting side of the disconnect: 0 acknowledged, 4 no reply within 10
// seconds, 3 an exception interrupted the exchange, else the reply's first
// int32. The connection is aborted in every case.
int32_t SendDisconnect(CTCPInterface& connection);
// The requesting side of the alive check: 0 when the peer answered the int32 0,
// else 1. Socket failures throw.
int32_t CheckAlive(CTCPInterface& connection);
// The halves of the two exchanges that read the answer (the received telegram
// in buffer, or an empty buffer after a time-out): CheckAlive's result, and
// SendDisconnect's result short of the time-out and an interrupted exchange.
int32_t CheckAliveAnswer(CQSMIIBuf& buffer);
int32_t DisconnectAnswer(CQSMIIBuf& buffer);
