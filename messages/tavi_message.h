// CTaviMessage: the reference-counted base of everything on the action bus.
//
// Binary layout of every message (all integers little-endian):
//   offset 0  int32 kind
//   offset 4  int64 sender     (0: the server)
//   offset 12 int64 recipient  (0: not addressed to one client)
//   offset 20 int32 type id, then the body's parameters
// The text form carries the kind as the name's prefix and no sender, recipient
// or time stamp. Only kind, sender, recipient and body travel; a message read
// from a buffer carries the reader's clock.
#pragma once

#include <cstdint>

#include "base/reference_object.h"
#include "messages/shared_frame.h"

namespace TaviAPI_Namespace {

class CTaviTransferBuffer;

// Message kinds.
constexpr int32_t TAVI_KIND_ACTION = 1;
constexpr int32_t TAVI_KIND_ACTIVITY = 2;
constexpr int32_t TAVI_KIND_DATABASE_QUERY = 3;  // filters included
constexpr int32_t TAVI_KIND_DATABASE_ANSWER = 4;
constexpr int32_t TAVI_KIND_COMMAND = 5;  // internal commands between server threads, never encoded
constexpr int32_t TAVI_KIND_STATE_QUERY = 7;
constexpr int32_t TAVI_KIND_STATE_ANSWER = 8;

// Error codes of reading and writing messages (meaningful only on failure).
constexpr int32_t TAVI_ERR_HEADER = 1;         // header unreadable, unknown kind, exception while reading
constexpr int32_t TAVI_ERR_EXCEPTION = 3;      // exception escaped a write, or a read outside the reader
constexpr int32_t TAVI_ERR_PARAMETER = 4;      // parameter or parenthesis missing or unreadable; no room
constexpr int32_t TAVI_ERR_ACTION_TYPE = 5;    // action name or type id unreadable or without class
constexpr int32_t TAVI_ERR_ACTIVITY_TYPE = 6;  // activity type id without class
constexpr int32_t TAVI_ERR_QUERY_TYPE = 7;     // state query, database query or filter without class
constexpr int32_t TAVI_ERR_ANSWER_TYPE = 8;    // state answer or database answer without class

class CTaviMessage : public CReferenceObject {
public:
    explicit CTaviMessage(int32_t kind);
    ~CTaviMessage() override;

    // Writes the body (type id or name, then the parameters). On success returns
    // true and sets used to the buffer's position; otherwise sets error (4).
    virtual bool Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) = 0;
    virtual bool IsDirect() const { return false; }

    int32_t GetKind() const { return m_kind; }
    int64_t GetSender() const { return m_sender; }
    void SetSender(int64_t sender) { m_sender = sender; }
    int64_t GetRecipient() const { return m_recipient; }
    void SetRecipient(int64_t recipient) { m_recipient = recipient; }

    // Local time stamp: milliseconds of the day and day number (0: no date).
    int32_t GetTimeStampMilliseconds() const { return m_time_ms; }
    int32_t GetTimeStampDay() const { return m_time_day; }
    void SetTimeStamp(int32_t milliseconds, int32_t day) {
        m_time_ms = milliseconds;
        m_time_day = day;
    }
    // Sets the current local time.
    void SetTimeStampNow();

    // Follow-up level of an action produced by mapping rules.
    int32_t GetDepth() const { return m_depth; }
    void SetDepth(int32_t depth) { m_depth = depth; }

    // The connection record that delivered the message (not transmitted, not
    // owned; the server checks it against its live sessions before use).
    void* GetInfoBlock() const { return m_info_block; }
    void SetInfoBlock(void* info_block) { m_info_block = info_block; }

    // The telegram made from the message for one recipient value, shared by
    // the back channels that send the same one. A message is not changed once
    // it is queued.
    CSharedFrame& GetSharedFrame() const { return m_frame; }

    // Reads one message of any kind: header, then the factory of the kind.
    // error is preset to 1 and used to 0; used is set on success only. The
    // returned message carries one reference for the caller.
    static CTaviMessage* ReadFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);
    static CTaviMessage* CreateFromBinary(const uint8_t* data, int32_t length, int32_t& error, int32_t& used);
    static CTaviMessage* CreateFromText(const char* text, int32_t length, int32_t& error, int32_t& used);
    // Header and body in binary form into area (capacity bytes).
    static bool WriteBinary(CTaviMessage* message, uint8_t* area, int32_t capacity, int32_t& error, int32_t& used);
    // Body in text form, NUL-terminated, into area.
    static bool WriteText(CTaviMessage* message, char* area, int32_t capacity, int32_t& error, int32_t& used);

protected:
    // Starts a Write: the name (text) or the type id through write_type
    // (binary), then "(".
    static void StartWrite(CTaviTransferBuffer& buffer, const char* name, int32_t type_id,
                           bool (CTaviTransferBuffer::*write_type)(int32_t));
    // Closes the parameter list and reports the result of a Write: used length
    // on success, error 4 when the ok flag was cleared on the way.
    static bool FinishWrite(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);

private:
    int64_t m_sender = 0;
    int64_t m_recipient = 0;
    int32_t m_kind;
    int32_t m_time_ms = 0;
    int32_t m_time_day = 0;
    int32_t m_depth = 0;
    void* m_info_block = nullptr;
    mutable CSharedFrame m_frame;
};

// Reader of one message kind (3, 4, 7 or 8), called with the buffer after the
// header. On failure it sets error (4, or 7 for queries and 8 for answers when
// the type has no class) and returns null; on success it sets used.
using TMessageKindFactory = CTaviMessage* (*)(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);

// Installs a reader of a kind (3, 4, 7 or 8; other kinds are refused with
// false) in place of the built-in one (query_registry.h); null restores it.
bool SetMessageKindFactory(int32_t kind, TMessageKindFactory factory);

// The common end of the factories: reads ")" and sets used to the buffer's
// position; when ")" is missing, releases the message, sets error 4 and gives null.
CTaviMessage* FinishMessageRead(CTaviMessage* message, CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);

}  // namespace TaviAPI_Namespace
