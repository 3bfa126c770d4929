// Command telegrams: the payload of a telegram is an int32 command id followed by
// the command's tagged fields. The CCMD_ classes write and read those fields;
// SendCommand sends one command on a connection (always without the request
// flag: no reply is expected).
//
//   CMD_TAVIACTION, CMD_TAVIACTIVITY            block: the message's binary form
//   CMD_TAVISTATEQUERY .. CMD_TAVIDBANSWER      int64 (0x8B) query handle; block
//   CMD_TAVINAMEDACTION, CMD_TAVINAMEDACTIVITY  string (0x91) name; block
//   CMD_SETUPMODIFIED                           nothing
//   CMD_TAVIACTIVATESERVERPING                  uint32 (0x88) interval in ms
//   CMD_SERVER_WANTS_TO_SHUTDOWN                int64 (0x8B) ms until the server closes
//
// Read returns 0, 1 (no message could be built, or its kind does not fit the
// command), 3 (a field missing or malformed) or 6 (bytes left over); the buffer
// is cleared afterwards in every case.
#pragma once

#include <cstdint>
#include <vector>

#include "base/basic_string.h"
#include "base/critical_section.h"

class CQSMIIBuf;
class CTCPInterface;
namespace TaviAPI_Namespace {
class CTaviMessage;
}
using TaviAPI_Namespace::CTaviMessage;

// Command ids (bit 24 clear).
constexpr uint32_t CMD_TAVIACTION = 4097;
constexpr uint32_t CMD_TAVIACTIVITY = 4098;
constexpr uint32_t CMD_TAVISTATEQUERY = 4099;
constexpr uint32_t CMD_TAVISTATEANSWER = 4100;
constexpr uint32_t CMD_TAVINAMEDACTION = 4101;
constexpr uint32_t CMD_TAVINAMEDACTIVITY = 4102;
constexpr uint32_t CMD_TAVIDBQUERY = 4103;
constexpr uint32_t CMD_TAVIDBANSWER = 4104;
constexpr uint32_t CMD_SETUPMODIFIED = 4112;
constexpr uint32_t CMD_TAVIACTIVATESERVERPING = 4128;
constexpr uint32_t CMD_UDP_SERVERALIVE = 4160;
constexpr uint32_t CMD_UDP_GETSERVERINFO = 4161;
constexpr uint32_t CMD_UDP_GETCLIENTINFO = 4162;
constexpr uint32_t CMD_UDP_SERVERINFO = 4163;
constexpr uint32_t CMD_UDP_CLIENTINFO = 4164;
constexpr uint32_t CMD_UDP_DISCONNECTUSER = 4165;
constexpr uint32_t CMD_UDP_SETMASTERSERVER = 4166;
constexpr uint32_t CMD_UDP_GETSESSIONGUID = 4167;
constexpr uint32_t CMD_UDP_SESSIONGUID = 4168;
constexpr uint32_t CMD_SERVER_WANTS_TO_SHUTDOWN = 0xFE030001;
constexpr uint32_t CMD_OPEN_FILE = 0x00FF0006;
constexpr uint32_t CMD_CLOSE_FILE = 0x00FF0007;
constexpr uint32_t CMD_READ_FILE = 0x00FF0008;
constexpr uint32_t CMD_WRITE_FILE = 0x00FF0009;
constexpr uint32_t CMD_ASYNC_COMMAND = 0x00FF0014;
// The handshake ids are in base/handshake_records.h.

// The protocol's name of a command id ("CMD_TAVIACTION", ...), or null.
const char* CommandIdName(uint32_t id);

// Message kinds carried by the message telegrams.
constexpr int32_t MESSAGE_KIND_ACTION = 1;
constexpr int32_t MESSAGE_KIND_ACTIVITY = 2;
constexpr int32_t MESSAGE_KIND_DATABASE_QUERY = 3;
constexpr int32_t MESSAGE_KIND_DATABASE_ANSWER = 4;
constexpr int32_t MESSAGE_KIND_STATE_QUERY = 7;
constexpr int32_t MESSAGE_KIND_STATE_ANSWER = 8;

// Offset and width of the recipient in a message's binary header
// (int32 kind, int64 sender, int64 recipient).
constexpr int32_t MESSAGE_RECIPIENT_OFFSET = 12;
constexpr int32_t MESSAGE_HEADER_SIZE = 20;

constexpr int32_t COMMAND_NAME_LIMIT = 1000;

// What the message telegrams need of the message model. The program installs
// one codec at start-up (SetTelegramMessageCodec); without one, message
// telegrams are neither written (SendCommand refuses them) nor read (status 1).
class CTelegramMessageCodec {
public:
    virtual ~CTelegramMessageCodec() = default;
    // The message's binary form into area (capacity bytes): the number of bytes,
    // or 0 or less when it cannot be encoded or does not fit.
    virtual int32_t Encode(const CTaviMessage& message, uint8_t* area, int32_t capacity) = 0;
    // A message built from its binary form (one reference for the caller), or null.
    virtual CTaviMessage* Decode(const uint8_t* data, int32_t length) = 0;
    virtual int32_t Kind(const CTaviMessage& message) = 0;
    virtual void SetQueryHandle(CTaviMessage& message, int64_t handle) = 0;
    virtual void Release(CTaviMessage& message) = 0;
};

// Null uninstalls. The caller keeps the codec alive while it is installed.
void SetTelegramMessageCodec(CTelegramMessageCodec* codec);
CTelegramMessageCodec* GetTelegramMessageCodec();

// The 10000-byte area in which a message command encodes its message. Each
// thread has its own, made at its first encode, so that sending threads never
// wait for one another.
class CServerTempMessageBuffer {
public:
    static constexpr int32_t kCapacity = 10000;

    uint8_t* Area() { return m_area; }
    int32_t Capacity() const { return kCapacity; }

    static CServerTempMessageBuffer& ForThisThread();

private:
    uint8_t m_area[kCapacity] = {};
};

class CCMD_Base_Params {
public:
    CCMD_Base_Params(uint32_t id, const char* name) : m_id(id), m_name(name) {}
    virtual ~CCMD_Base_Params() = default;

    virtual int32_t Read(CQSMIIBuf& buffer) = 0;
    // Appends the fields after StartCommand: 0, or non-zero when the command
    // cannot be written (nothing was appended).
    virtual int32_t Write(CQSMIIBuf& buffer) = 0;

    uint32_t GetId() const { return m_id; }
    const char* GetName() const { return m_name; }

private:
    uint32_t m_id;
    const char* m_name;
};

// A command without fields.
class CCMD_Notification_Params : public CCMD_Base_Params {
public:
    using CCMD_Base_Params::CCMD_Base_Params;
    int32_t Read(CQSMIIBuf& buffer) override;
    int32_t Write(CQSMIIBuf& buffer) override;
};

class CCMD_TaviSetupModified : public CCMD_Notification_Params {
public:
    CCMD_TaviSetupModified() : CCMD_Notification_Params(CMD_SETUPMODIFIED, "CMD_SETUPMODIFIED") {}
};

class CCMD_TaviServerWantsShutdown : public CCMD_Notification_Params {
public:
    explicit CCMD_TaviServerWantsShutdown(int64_t milliseconds = 0)
        : CCMD_Notification_Params(CMD_SERVER_WANTS_TO_SHUTDOWN, "CMD_SERVER_WANTS_TO_SHUTDOWN"),
          m_milliseconds(milliseconds)
    {
    }
    int32_t Read(CQSMIIBuf& buffer) override;
    int32_t Write(CQSMIIBuf& buffer) override;
    int64_t m_milliseconds;
};

class CCMD_TaviActivateServerPing : public CCMD_Notification_Params {
public:
    explicit CCMD_TaviActivateServerPing(uint32_t interval_ms = 0)
        : CCMD_Notification_Params(CMD_TAVIACTIVATESERVERPING, "CMD_TAVIACTIVATESERVERPING"),
          m_interval(interval_ms)
    {
    }
    int32_t Read(CQSMIIBuf& buffer) override;
    int32_t Write(CQSMIIBuf& buffer) override;
    uint32_t m_interval;
};

// The common part of the message telegrams. A sender builds one around a
// message it keeps owning; a receiver builds an empty one, calls Read and
// takes the message over with TakeMessage (a message not taken is released
// with the command).
class CCMD_TaviMessage_Params : public CCMD_Notification_Params {
public:
    ~CCMD_TaviMessage_Params() override;

    int32_t Read(CQSMIIBuf& buffer) override;
    int32_t Write(CQSMIIBuf& buffer) override;

    CTaviMessage* GetMessage() const { return m_message; }
    CTaviMessage* TakeMessage();
    int32_t GetKind() const { return m_kind; }
    // Where the encoded message's recipient (int64) lies in the frame the last
    // Write built; -1 when that message has no header.
    int32_t GetRecipientFrameOffset() const { return m_recipientAt; }

protected:
    enum class Lead { kNone, kQueryHandle, kName };
    CCMD_TaviMessage_Params(uint32_t id, const char* name, int32_t kind, Lead lead, CTaviMessage* message);

    CTaviMessage* m_message;
    bool m_owned = false;
    int32_t m_kind;
    Lead m_lead;
    int64_t m_recipientOverride = 0;
    int64_t m_queryHandle = 0;
    CBasicString m_commandName;
    int32_t m_recipientAt = -1;

private:
    void Drop();
    int32_t AppendFields(CQSMIIBuf& buffer, uint8_t* encoded, int32_t length);

    // The codec that built the owned message, and so releases it.
    CTelegramMessageCodec* m_codec = nullptr;
};

// Action and activity: an int64 recipient override (0 = none) replaces the
// recipient in the encoded header.
#define HALCYRA_CMD_ROUTED(ClassName, Id, Kind)                                                 \
    class ClassName : public CCMD_TaviMessage_Params {                                          \
    public:                                                                                     \
        explicit ClassName(CTaviMessage* message = nullptr, int64_t recipient_override = 0)     \
            : CCMD_TaviMessage_Params(Id, #Id, Kind, Lead::kNone, message)                      \
        {                                                                                       \
            m_recipientOverride = recipient_override;                                           \
        }                                                                                       \
        int64_t GetRecipientOverride() const { return m_recipientOverride; }                    \
    };

// Queries and answers: the int64 query handle travels before the block and
// is stored into the message read.
#define HALCYRA_CMD_QUERY(ClassName, Id, Kind)                                                  \
    class ClassName : public CCMD_TaviMessage_Params {                                          \
    public:                                                                                     \
        explicit ClassName(CTaviMessage* message = nullptr, int64_t query_handle = 0)           \
            : CCMD_TaviMessage_Params(Id, #Id, Kind, Lead::kQueryHandle, message)               \
        {                                                                                       \
            m_queryHandle = query_handle;                                                       \
        }                                                                                       \
        int64_t GetQueryHandle() const { return m_queryHandle; }                                \
    };

// Named action and activity: the name (at most 1000 characters) before the block.
#define HALCYRA_CMD_NAMED(ClassName, Id, Kind)                                                  \
    class ClassName : public CCMD_TaviMessage_Params {                                          \
    public:                                                                                     \
        explicit ClassName(CTaviMessage* message = nullptr, const char* name = nullptr)         \
            : CCMD_TaviMessage_Params(Id, #Id, Kind, Lead::kName, message)                      \
        {                                                                                       \
            if (name != nullptr)                                                                \
                m_commandName = name;                                                           \
        }                                                                                       \
        const CBasicString& GetCommandName() const { return m_commandName; }                    \
    };

HALCYRA_CMD_ROUTED(CCMD_TaviAction, CMD_TAVIACTION, MESSAGE_KIND_ACTION)
HALCYRA_CMD_ROUTED(CCMD_TaviActivity, CMD_TAVIACTIVITY, MESSAGE_KIND_ACTIVITY)
HALCYRA_CMD_QUERY(CCMD_TaviStateQuery, CMD_TAVISTATEQUERY, MESSAGE_KIND_STATE_QUERY)
HALCYRA_CMD_QUERY(CCMD_TaviStateAnswer, CMD_TAVISTATEANSWER, MESSAGE_KIND_STATE_ANSWER)
HALCYRA_CMD_QUERY(CCMD_TaviDataBaseQuery, CMD_TAVIDBQUERY, MESSAGE_KIND_DATABASE_QUERY)
HALCYRA_CMD_QUERY(CCMD_TaviDataBaseAnswer, CMD_TAVIDBANSWER, MESSAGE_KIND_DATABASE_ANSWER)
HALCYRA_CMD_NAMED(CCMD_TaviNamedAction, CMD_TAVINAMEDACTION, MESSAGE_KIND_ACTION)
HALCYRA_CMD_NAMED(CCMD_TaviNamedActivity, CMD_TAVINAMEDACTIVITY, MESSAGE_KIND_ACTIVITY)

#undef HALCYRA_CMD_ROUTED
#undef HALCYRA_CMD_QUERY
#undef HALCYRA_CMD_NAMED

// StartCommand(id, no request flag), the command's fields, send. 0 when sent;
// 3 when the command could not be written (nothing is sent). Socket failures
// throw CIPConnectionException.
int32_t SendCommand(CTCPInterface& connection, CCMD_Base_Params& command);
// The same telegram, framed in buffer (a connection's send buffer, used as
// scratch and left empty) and appended to out instead of being sent: the bytes
// SendCommand would have sent. 0, or 3 with nothing appended.
int32_t AppendCommand(CQSMIIBuf& buffer, CCMD_Base_Params& command, std::vector<uint8_t>& out);
