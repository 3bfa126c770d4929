// Records of the connect handshake and the reply convention of the client
// protocol (tagged fields, see base/telegram_frame.h).
//
// A request is a telegram with the request flag. Its reply starts with a raw
// int32: 0 success and the result record; 0xFFFFFFFF error and the error record
// (int32 first value, int32 error code, string message); 3 alone: the command
// failed. Strings of the records are read with a limit of 32 characters.
#pragma once

#include <cstdint>

#include "base/basic_string.h"
#include "base/static_string.h"
#include "base/time_stamp.h"

class CQSMIIBuf;
class CTCPInterface;

// Command ids of the handshake (bit 24 clear).
constexpr uint32_t CMD_INQUIRY = 0x00FF0001;
constexpr uint32_t CMD_CONNECT_REQ = 0x00FF0002;
constexpr uint32_t CMD_CONNECT = 0x00FF0003;
constexpr uint32_t CMD_BACKCHANNEL_LOGIN = 0x00FF0004;
constexpr uint32_t CMD_DISCONNECT = 0x00FF0005;
constexpr uint32_t CMD_ALIVE_CHECK = 0x00FF0020;
constexpr uint32_t CMD_MULTI_CONNECT_REQ = 0x00FF0030;
constexpr uint32_t CMD_MULTI_CONNECT = 0x00FF0031;
constexpr uint32_t CMD_SYNC_ROUND = 0xFE000005;
constexpr uint32_t CMD_SYNC_START = 0xFE000006;

constexpr int32_t SYNC_MIN_ROUNDS = 1;
constexpr int32_t SYNC_MAX_ROUNDS = 50;
constexpr int32_t HANDSHAKE_REPLY_TIMEOUT_SECONDS = 10;
constexpr int32_t INQUIRY_VALUE_COUNT = 13;

// Status of a result record's Read for a reply that was not a success.
constexpr int32_t RESULT_ERROR_REPLY = -1;

// The error record; base of the result records.
class CCMD_Custom_Result {
public:
    int32_t m_firstValue = 0;
    int32_t m_errorCode = 0;
    CBasicString m_message;
};

class CCMD_Base_Result : public CCMD_Custom_Result {
public:
    virtual ~CCMD_Base_Result() = default;
    // Reads the reply in the connection's receive buffer: the raw reply word, then
    // on 0 the result fields (ending with CheckConsumed: 0, 1, 3 or 6), on
    // 0xFFFFFFFF the error record into the base fields (RESULT_ERROR_REPLY),
    // on 3 nothing more (3).
    int32_t Read(CTCPInterface& connection);

protected:
    virtual int32_t ReadFields(CQSMIIBuf& buffer) = 0;
};

class CCMD_ConnectReq_Result : public CCMD_Base_Result {
public:
    CStringXXX<32> m_challenge;

protected:
    int32_t ReadFields(CQSMIIBuf& buffer) override;
};

class CCMD_Connect_Result : public CCMD_Base_Result {
public:
    int32_t m_sessionNumber = 0;

protected:
    int32_t ReadFields(CQSMIIBuf& buffer) override;
};

class CCMD_MultiConnectReq_Result : public CCMD_ConnectReq_Result {};

class CCMD_MultiConnect_Result : public CCMD_Connect_Result {};

class CCMD_Connect2_Result : public CCMD_Base_Result {
protected:
    int32_t ReadFields(CQSMIIBuf& buffer) override;
};

class CCMD_Inquiry_Result : public CCMD_Base_Result {
public:
    CStringXXX<32> m_makerName;
    CStringXXX<32> m_productName;
    CStringXXX<32> m_text3;
    CStringXXX<32> m_text4;
    int32_t m_values[INQUIRY_VALUE_COUNT] = {};

    void Write(CQSMIIBuf& buffer) const;

protected:
    int32_t ReadFields(CQSMIIBuf& buffer) override;
};

class CCMD_SyncTime_Result : public CCMD_Base_Result {
public:
    TQsmNativeDateTime m_time;

protected:
    int32_t ReadFields(CQSMIIBuf& buffer) override;
};

// Parameter records. Write appends the fields after StartCommand.
struct CCMD_ConnectReq_Params {
    CStringXXX<32> m_userName;
    int32_t m_interfaceVersion = 0;
    int32_t m_clientValue = 0;
    void Write(CQSMIIBuf& buffer) const;
};

struct CCMD_Connect_Params {
    CStringXXX<32> m_response;
    void Write(CQSMIIBuf& buffer) const;
};

struct CCMD_MultiConnectReq_Params {
    int32_t m_userCount = 2;
    CStringXXX<32> m_userName1;
    CStringXXX<32> m_userName2;
    int32_t m_interfaceVersion = 0;
    int32_t m_clientValue = 0;
    void Write(CQSMIIBuf& buffer) const;
};

struct CCMD_MultiConnect_Params {
    CStringXXX<32> m_response1;
    CStringXXX<32> m_response2;
    void Write(CQSMIIBuf& buffer) const;
};

struct CCMD_BackChannelLogin_Params {
    CStringXXX<32> m_sessionDigest;
    int32_t m_sessionNumber = 0;
    void Write(CQSMIIBuf& buffer) const;
};

// Readers of the parameter records, each ending with CheckConsumed.
int32_t ReadConnectReqParams(CQSMIIBuf& buffer, CCMD_ConnectReq_Params& params);
int32_t ReadConnectParams(CQSMIIBuf& buffer, CCMD_Connect_Params& params);
int32_t ReadMultiConnectReqParams(CQSMIIBuf& buffer, CCMD_MultiConnectReq_Params& params);
int32_t ReadMultiConnectParams(CQSMIIBuf& buffer, CCMD_MultiConnect_Params& params);
int32_t ReadBackChannelLogin(CQSMIIBuf& buffer, CCMD_BackChannelLogin_Params& params);
// An int32 of 1..50 rounds; outside that range "RESYNCHRONISATION ERROR" and 3.
int32_t ReadSyncStart(CQSMIIBuf& buffer, int32_t& rounds);

// Appends the error record; the caller has called StartCommand(0xFFFFFFFF, true).
void WriteErrorReply(CQSMIIBuf& buffer, int32_t first_value, int32_t error_code, const char* message);
// StartCommand(0xFFFFFFFF, true), the error record, send.
void SendErrorReply(CTCPInterface& connection, int32_t first_value, int32_t error_code, const char* message);
// With the request flag: clears the buffer, writes the raw int32 3 and sends it.
bool ReplyCommandFailed(CTCPInterface& connection, bool request);

// The server's replies: StartCommand(0, false), the result fields, send.
void ReplyConnectReq(CTCPInterface& connection, const char* challenge);
void ReplyConnect(CTCPInterface& connection, int32_t session_number);
void ReplyMultiConnectReq(CTCPInterface& connection, const char* challenge);
void ReplyMultiConnect(CTCPInterface& connection, int32_t session_number);
void ReplyBackChannelLogin(CTCPInterface& connection);
void ReplyInquiry(CTCPInterface& connection, const CCMD_Inquiry_Result& inquiry);
void ReplyDisconnect(CTCPInterface& connection);

// Login results and the Reason of UserLoginFailed.
constexpr int32_t LOGIN_OK = 0;
constexpr int32_t LOGIN_FAILED = 1;
constexpr int32_t LOGIN_PROTOCOL_ERROR = 3;
constexpr int32_t LOGIN_INTERFACE_VERSION = 4;
constexpr int32_t LOGIN_UNKNOWN_USER = 5;
constexpr int32_t LOGIN_SECOND_USER_MISSING = 6;
constexpr int32_t LOGIN_PASSWORD_CORRUPT = 7;
constexpr int32_t LOGIN_WRONG_PASSWORD = 8;
constexpr int32_t LOGIN_WRONG_SECOND_USER = 9;
constexpr int32_t LOGIN_MISSING_RIGHTS = 10;
constexpr int32_t LOGIN_ALREADY_LOGGED_IN = 11;
int32_t LoginFailureReason(int32_t login_result);
