/*
 * Turns bytes or text into messages and messages back into bytes or text. The entry points wrap
 * the caller's memory in a binary or text buffer. A read then goes from the header to the kind and
 * on to the reader of that kind, while a write leaves the body to the message's virtual Write.
 * Exceptions end here as an error code with null or false. The state shared between calls is four
 * atomic slots for replaced readers, looked up whenever a message of kind 3, 4, 7 or 8 is read.
 */
#include "messages/tavi_message.h"

#include <atomic>
#include <exception>

#include "base/time_stamp.h"
#include "messages/action_registry.h"
#include "messages/ascii_transfer_buffer.h"
#include "messages/bin_transfer_buffer.h"
#include "messages/query_messages.h"
#include "messages/query_registry.h"

namespace TaviAPI_Namespace {

namespace {

// Readers of the kinds 3, 4, 7 and 8 installed in place of the built-in ones.
std::atomic<TMessageKindFactory> g_database_query_factory{nullptr};
std::atomic<TMessageKindFactory> g_database_answer_factory{nullptr};
std::atomic<TMessageKindFactory> g_state_query_factory{nullptr};
std::atomic<TMessageKindFactory> g_state_answer_factory{nullptr};

// Null means that the kind has no replaceable reader, which SetMessageKindFactory reports as
// false. ReadKind uses the result unchecked, because it asks only for the four kinds listed here.
std::atomic<TMessageKindFactory>* FactorySlot(int32_t kind) {
    switch (kind) {
        case TAVI_KIND_DATABASE_QUERY: return &g_database_query_factory;
        case TAVI_KIND_DATABASE_ANSWER: return &g_database_answer_factory;
        case TAVI_KIND_STATE_QUERY: return &g_state_query_factory;
        case TAVI_KIND_STATE_ANSWER: return &g_state_answer_factory;
        default: return nullptr;
    }
}

// The built-in factories of the query and answer kinds.
CTaviMessage* ReadQueryKind(int32_t kind, CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    switch (kind) {
        case TAVI_KIND_DATABASE_QUERY: return CreateDataBaseQueryFromBuffer(buffer, error, used);
        case TAVI_KIND_DATABASE_ANSWER: return CreateDataBaseAnswerFromBuffer(buffer, error, used);
        case TAVI_KIND_STATE_QUERY: return CreateStateQueryFromBuffer(buffer, error, used);
        // The default stands for kind 8: ReadKind passes nothing but 3, 4, 7 and 8.
        default: return CreateStateAnswerFromBuffer(buffer, error, used);
    }
}

CTaviMessage* ReadKind(int32_t kind, CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    switch (kind) {
        case TAVI_KIND_ACTION: return CreateActionFromBuffer(buffer, error, used);
        case TAVI_KIND_ACTIVITY: return CreateActivityFromBuffer(buffer, error, used);
        case TAVI_KIND_DATABASE_QUERY:
        case TAVI_KIND_DATABASE_ANSWER:
        case TAVI_KIND_STATE_QUERY:
        case TAVI_KIND_STATE_ANSWER: {
            // Loaded once into a local, so a concurrent SetMessageKindFactory cannot put null
            // between the test and the call.
            TMessageKindFactory factory = FactorySlot(kind)->load();
            if (factory != nullptr) return factory(buffer, error, used);
            return ReadQueryKind(kind, buffer, error, used);
        }
        // A kind without a reader, such as 5, leaves error at the 1 that ReadFromBuffer has
        // preset.
        default: return nullptr;
    }
}

// Runs one entry point; an exception that escapes it gives error 3, used 0 and
// the failed result.
template <class Result, class Body>
Result GuardEntry(int32_t& error, int32_t& used, Result failed, Body&& body) {
    try {
        return body();
    } catch (...) {
        error = TAVI_ERR_EXCEPTION;
        used = 0;
        return failed;
    }
}

}  // namespace

// Takes over the caller's reference: after a null result the message must not be used again.
CTaviMessage* FinishMessageRead(CTaviMessage* message, CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    if (!buffer.ReadParamsEnd()) {
        message->Release();
        error = TAVI_ERR_PARAMETER;
        return nullptr;
    }
    used = buffer.Position();
    return message;
}

bool SetMessageKindFactory(int32_t kind, TMessageKindFactory factory) {
    std::atomic<TMessageKindFactory>* slot = FactorySlot(kind);
    if (slot == nullptr) return false;
    // A read that has already loaded the old pointer still calls it, so a replaced function must
    // stay callable for a while.
    slot->store(factory);
    return true;
}

CTaviMessage::CTaviMessage(int32_t kind) : m_kind(kind) {}

CTaviMessage::~CTaviMessage() = default;

void CTaviMessage::SetTimeStampNow() {
    TQsmNativeDateTime now = GetCurrentTimeStamp();
    SetTimeStamp(now.Time, now.Date);
}

void CTaviMessage::StartWrite(CTaviTransferBuffer& buffer, const char* name, int32_t type_id,
                              bool (CTaviTransferBuffer::*write_type)(int32_t)) {
    // The results of these writes are not tested; a failure shows in the buffer's ok flag, which
    // FinishWrite checks once at the end.
    if (buffer.IsText()) {
        buffer.WriteName(name);
    } else {
        (buffer.*write_type)(type_id);
    }
    buffer.WriteParamsBegin();
}

bool CTaviMessage::FinishWrite(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    buffer.WriteParamsEnd();
    if (!buffer.IsOk()) {
        error = TAVI_ERR_PARAMETER;
        return false;
    }
    // The position counts from the start of the buffer, so after WriteBinary it includes the 20
    // header bytes. On failure used keeps the value it had.
    used = buffer.Position();
    return true;
}

CTaviMessage* CTaviMessage::ReadFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    error = TAVI_ERR_HEADER;
    used = 0;
    // Declared outside the try block so that the handler can release a message that was already
    // built. If the factory itself throws, this is still null.
    CTaviMessage* message = nullptr;
    try {
        int32_t kind = 0;
        int64_t sender = 0;
        int64_t recipient = 0;
        if (!buffer.ReadHeader(kind, sender, recipient)) return nullptr;
        message = ReadKind(kind, buffer, error, used);
        if (message != nullptr) {
            message->SetSender(sender);
            message->SetRecipient(recipient);
        }
    } catch (...) {
        if (message != nullptr) message->Release();
        // The factory may have set used before a later step threw, so it goes back to 0.
        used = 0;
        return nullptr;
    }
    return message;
}

CTaviMessage* CTaviMessage::CreateFromBinary(const uint8_t* data, int32_t length, int32_t& error, int32_t& used) {
    return GuardEntry(error, used, static_cast<CTaviMessage*>(nullptr), [&] {
        // A null pointer gives a buffer of length 0, whatever length the caller states.
        CTaviBinTransferBuffer buffer(const_cast<uint8_t*>(data), data != nullptr ? length : 0);
        return ReadFromBuffer(buffer, error, used);
    });
}

CTaviMessage* CTaviMessage::CreateFromText(const char* text, int32_t length, int32_t& error, int32_t& used) {
    return GuardEntry(error, used, static_cast<CTaviMessage*>(nullptr), [&] {
        CTaviASCIITransferBuffer buffer(const_cast<char*>(text), text != nullptr ? length : 0);
        return ReadFromBuffer(buffer, error, used);
    });
}

bool CTaviMessage::WriteBinary(CTaviMessage* message, uint8_t* area, int32_t capacity, int32_t& error,
                               int32_t& used) {
    return GuardEntry(error, used, false, [&] {
        CTaviBinTransferBuffer buffer(area, area != nullptr ? capacity : 0);
        // The header is written here and not in Write, because Write also serves the text form,
        // where the name's prefix carries the kind.
        buffer.WriteHeader(message->GetKind(), message->GetSender(), message->GetRecipient());
        return message->Write(buffer, error, used);
    });
}

bool CTaviMessage::WriteText(CTaviMessage* message, char* area, int32_t capacity, int32_t& error, int32_t& used) {
    return GuardEntry(error, used, false, [&] {
        CTaviASCIITransferBuffer buffer(area, area != nullptr ? capacity : 0);
        return message->Write(buffer, error, used);
    });
}

}  // namespace TaviAPI_Namespace
