/*
 * Turns command objects into telegrams and received fields back into command objects. Outbound,
 * SendCommand and AppendCommand both go through BuildCommand, which starts the telegram with the
 * command id and lets the command's Write append its fields. Inbound, Read takes the fields in the
 * same order and ends with CheckConsumed. Commands that carry a message leave its binary form to
 * the installed codec, so a codec must be set before they can be written or read.
 */
#include "base/command_telegrams.h"

#include <atomic>
#include <memory>
#include <vector>

#include "base/debug_out.h"
#include "base/ip_connection.h"
#include "base/qsmii_buf.h"
#include "base/telegram_frame.h"

using namespace telegram;

namespace {

// Not owned. Atomic, so one thread may install a codec while others load the pointer.
std::atomic<CTelegramMessageCodec*> g_codec{nullptr};

struct CommandName {
    uint32_t id;
    const char* name;
};

// An id without an entry here, such as CMD_OPEN_FILE, gets null from CommandIdName.
constexpr CommandName kCommandNames[] = {
    {CMD_TAVIACTION, "CMD_TAVIACTION"},
    {CMD_TAVIACTIVITY, "CMD_TAVIACTIVITY"},
    {CMD_TAVISTATEQUERY, "CMD_TAVISTATEQUERY"},
    {CMD_TAVISTATEANSWER, "CMD_TAVISTATEANSWER"},
    {CMD_TAVINAMEDACTION, "CMD_TAVINAMEDACTION"},
    {CMD_TAVINAMEDACTIVITY, "CMD_TAVINAMEDACTIVITY"},
    {CMD_TAVIDBQUERY, "CMD_TAVIDBQUERY"},
    {CMD_TAVIDBANSWER, "CMD_TAVIDBANSWER"},
    {CMD_SETUPMODIFIED, "CMD_SETUPMODIFIED"},
    {CMD_TAVIACTIVATESERVERPING, "CMD_TAVIACTIVATESERVERPING"},
    {CMD_UDP_SERVERALIVE, "CMD_UDP_SERVERALIVE"},
    {CMD_UDP_GETSERVERINFO, "CMD_UDP_GETSERVERINFO"},
    {CMD_UDP_GETCLIENTINFO, "CMD_UDP_GETCLIENTINFO"},
    {CMD_UDP_SERVERINFO, "CMD_UDP_SERVERINFO"},
    {CMD_UDP_CLIENTINFO, "CMD_UDP_CLIENTINFO"},
    {CMD_UDP_DISCONNECTUSER, "CMD_UDP_DISCONNECTUSER"},
    {CMD_UDP_SETMASTERSERVER, "CMD_UDP_SETMASTERSERVER"},
    {CMD_UDP_GETSESSIONGUID, "CMD_UDP_GETSESSIONGUID"},
    {CMD_UDP_SESSIONGUID, "CMD_UDP_SESSIONGUID"},
    {CMD_SERVER_WANTS_TO_SHUTDOWN, "CMD_SERVER_WANTS_TO_SHUTDOWN"},
    {CMD_CLOSE_FILE, "CMD_CLOSE_FILE"},
    {CMD_READ_FILE, "CMD_READ_FILE"},
};

// Room of a block: tag and int32 length.
constexpr int32_t kBlockHead = 5;

}  // namespace

const char* CommandIdName(uint32_t id)
{
    for (const CommandName& entry : kCommandNames) {
        if (entry.id == id)
            return entry.name;
    }
    return nullptr;
}

// A command that read a message keeps the old codec's pointer across a swap and releases through
// it, so a replaced codec must outlive such commands too.
void SetTelegramMessageCodec(CTelegramMessageCodec* codec) { g_codec.store(codec); }

CTelegramMessageCodec* GetTelegramMessageCodec() { return g_codec.load(); }

// The next encode on the same thread overwrites the area, so its content must be in the telegram
// before then.
CServerTempMessageBuffer& CServerTempMessageBuffer::ForThisThread()
{
    // Only the pointer is thread-local: threads that never encode pay nothing.
    thread_local std::unique_ptr<CServerTempMessageBuffer> area;
    if (!area)
        area = std::make_unique<CServerTempMessageBuffer>();
    return *area;
}

// ---- notifications ----

int32_t CCMD_Notification_Params::Read(CQSMIIBuf& buffer) { return buffer.CheckConsumed(0); }

// Returning 0 without appending is success: the telegram then carries the command id alone.
int32_t CCMD_Notification_Params::Write(CQSMIIBuf& /*buffer*/) { return 0; }

int32_t CCMD_TaviServerWantsShutdown::Read(CQSMIIBuf& buffer)
{
    return buffer.CheckConsumed(buffer.ReadInt64(m_milliseconds));
}

int32_t CCMD_TaviServerWantsShutdown::Write(CQSMIIBuf& buffer) { return buffer.WriteInt64(m_milliseconds); }

int32_t CCMD_TaviActivateServerPing::Read(CQSMIIBuf& buffer)
{
    return buffer.CheckConsumed(buffer.ReadUInt32(m_interval));
}

int32_t CCMD_TaviActivateServerPing::Write(CQSMIIBuf& buffer) { return buffer.WriteUInt32(m_interval); }

// ---- message telegrams ----

CCMD_TaviMessage_Params::CCMD_TaviMessage_Params(uint32_t id, const char* name, int32_t kind, Lead lead,
                                                 CTaviMessage* message)
    : CCMD_Notification_Params(id, name), m_message(message), m_kind(kind), m_lead(lead)
{
}

CCMD_TaviMessage_Params::~CCMD_TaviMessage_Params() { Drop(); }

// Releases a message that Read decoded; a sender's message has m_owned false and is merely
// forgotten.
void CCMD_TaviMessage_Params::Drop()
{
    if (m_owned && m_message != nullptr && m_codec != nullptr)
        m_codec->Release(*m_message);
    m_message = nullptr;
    m_owned = false;
    m_codec = nullptr;
}

// Clearing m_owned hands the decoded reference to the caller; otherwise the destructor would
// release it a second time.
CTaviMessage* CCMD_TaviMessage_Params::TakeMessage()
{
    CTaviMessage* message = m_message;
    m_message = nullptr;
    m_owned = false;
    m_codec = nullptr;
    return message;
}

int32_t CCMD_TaviMessage_Params::AppendFields(CQSMIIBuf& buffer, uint8_t* encoded, int32_t length)
{
    // The override is patched into the encoded bytes, so the sender's message object keeps its own
    // recipient.
    if (m_recipientOverride != 0 && length >= MESSAGE_HEADER_SIZE) {
        const uint64_t recipient = static_cast<uint64_t>(m_recipientOverride);
        // Low half first: recipient 0x0000000100000002 puts 2 at offset 12 and 1 at offset 16.
        PutLE32(encoded + MESSAGE_RECIPIENT_OFFSET, static_cast<uint32_t>(recipient));
        PutLE32(encoded + MESSAGE_RECIPIENT_OFFSET + 4, static_cast<uint32_t>(recipient >> 32));
    }
    if (m_lead == Lead::kQueryHandle)
        buffer.WriteInt64(m_queryHandle);
    else if (m_lead == Lead::kName)
        buffer.WriteString(m_commandName);
    // Taken after the lead field but before the block, while GetLength still marks where the block
    // starts. With a length of 13 the recipient lies at kHeaderSize + 13 + 5 + 12.
    m_recipientAt = length >= MESSAGE_HEADER_SIZE
                        ? telegram::kHeaderSize + buffer.GetLength() + kBlockHead + MESSAGE_RECIPIENT_OFFSET
                        : -1;
    buffer.WriteBlock(encoded, length);
    return 0;
}

// The message is encoded in the thread's 10000-byte area; one that does not fit
// there is encoded in an area as large as the telegram still allows, and one
// that does not fit a telegram at all is refused.
int32_t CCMD_TaviMessage_Params::Write(CQSMIIBuf& buffer)
{
    CTelegramMessageCodec* codec = GetTelegramMessageCodec();
    // These checks come before anything is appended, as a refused Write must leave no fields
    // behind.
    if (codec == nullptr || m_message == nullptr || (m_lead == Lead::kName && m_commandName.IsEmpty()))
        return kStatusMissing;

    CServerTempMessageBuffer& area = CServerTempMessageBuffer::ForThisThread();
    int32_t length = codec->Encode(*m_message, area.Area(), area.Capacity());
    if (length > 0)
        return AppendFields(buffer, area.Area(), length);

    // Must match what AppendFields writes ahead of the block: 9 bytes for the tagged handle, or 16
    // for a name of 10 characters.
    int32_t lead = 0;
    if (m_lead == Lead::kQueryHandle)
        lead = 9;
    else if (m_lead == Lead::kName)
        lead = 1 + 4 + m_commandName.Length() + 1;
    const int32_t room = kMaxPayload - buffer.GetLength() - lead - kBlockHead;
    // A smaller or equal room cannot help, since the encode has just failed with the full
    // capacity. Encode does not tell a lack of space from other failures, so both are retried
    // here.
    if (room > area.Capacity()) {
        std::vector<uint8_t> large(static_cast<size_t>(room));
        length = codec->Encode(*m_message, large.data(), room);
        if (length > 0)
            return AppendFields(buffer, large.data(), length);
    }
    DebugOutError("%s: the message cannot be encoded into a telegram\n", GetName());
    return kStatusMissing;
}

int32_t CCMD_TaviMessage_Params::Read(CQSMIIBuf& buffer)
{
    // A command may be read into repeatedly; the message of an earlier Read is released first.
    Drop();
    int32_t status = 0;
    if (m_lead == Lead::kQueryHandle) {
        m_queryHandle = 0;
        status = buffer.ReadInt64(m_queryHandle);
    } else if (m_lead == Lead::kName) {
        char name[COMMAND_NAME_LIMIT + 1];
        int32_t length = 0;
        status = buffer.ReadText(name, COMMAND_NAME_LIMIT, length);
        if (status == 0) {
            CBasicString text;
            text.Append(name, length);
            m_commandName = text;
        }
    }
    int32_t length = 0;
    const uint8_t* data = nullptr;
    // Later steps run only while status is 0, so the first failure is the one passed on.
    if (status == 0)
        status = buffer.ReferBlock(length, data);
    if (status == 0) {
        CTelegramMessageCodec* codec = GetTelegramMessageCodec();
        CTaviMessage* message = codec != nullptr ? codec->Decode(data, length) : nullptr;
        if (message == nullptr) {
            status = kStatusWrongTag;
        } else if (codec->Kind(*message) != m_kind) {
            // Decode gave this command a reference, which must be returned when the kind is wrong,
            // for example an activity (2) inside CMD_TAVIACTION (1).
            codec->Release(*message);
            status = kStatusWrongTag;
        } else {
            m_message = message;
            m_owned = true;
            m_codec = codec;
            if (m_lead == Lead::kQueryHandle)
                codec->SetQueryHandle(*message, m_queryHandle);
        }
    }
    // Bytes left over can still turn this into a failure after the message was stored. Success is
    // therefore judged by the status, not by GetMessage; an untaken message is released with the
    // command.
    return buffer.CheckConsumed(status);
}

// The command's telegram in the buffer; false (buffer cleared) when it cannot be written.
static bool BuildCommand(CQSMIIBuf& buffer, CCMD_Base_Params& command)
{
    buffer.StartCommand(command.GetId(), false);
    if (command.Write(buffer) != 0) {
        // Drops the started telegram so that a refused command leaves nothing in a connection's
        // send buffer.
        buffer.Clear();
        return false;
    }
    return true;
}

int32_t SendCommand(CTCPInterface& connection, CCMD_Base_Params& command)
{
    if (!BuildCommand(connection.GetSendBuffer(), command))
        return kStatusMissing;
    connection.Send();
    return 0;
}

int32_t AppendCommand(CQSMIIBuf& buffer, CCMD_Base_Params& command, std::vector<uint8_t>& out)
{
    if (!BuildCommand(buffer, command))
        return kStatusMissing;
    // The frame is sealed before its bytes are copied, and copied before Clear empties the buffer
    // for its next use.
    buffer.Seal();
    const uint8_t* frame = buffer.FrameData();
    out.insert(out.end(), frame, frame + buffer.TotalLength());
    buffer.Clear();
    return 0;
}
