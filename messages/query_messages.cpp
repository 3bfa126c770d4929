/*
 * Fixes the message kind that each query and answer base passes to CTaviMessage, and begins their
 * written form. The four WriteStart methods hand StartWrite the virtual name, the stored type id
 * and a buffer method for that kind's type ids, so they differ only in that method. Filters are
 * database queries with a flag set and go through the same WriteStart.
 */
#include "messages/query_messages.h"

#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

CStateQuery::CStateQuery(int32_t type_id, int32_t category, int32_t mode)
    : CTaviMessage(TAVI_KIND_STATE_QUERY), m_type_id(type_id), m_category(category), m_mode(mode) {}

CStateQuery::~CStateQuery() = default;

void CStateQuery::WriteStart(CTaviTransferBuffer& buffer) {
    // The name comes from the concrete class, the type id from its constructor call; both must
    // belong to one catalogue entry, or the text and binary forms would name different types.
    StartWrite(buffer, GetName(), m_type_id, &CTaviTransferBuffer::WriteStateQueryType);
}

CStateAnswer::CStateAnswer(int32_t type_id) : CTaviMessage(TAVI_KIND_STATE_ANSWER), m_type_id(type_id) {}

CStateAnswer::~CStateAnswer() = default;

void CStateAnswer::WriteStart(CTaviTransferBuffer& buffer) {
    StartWrite(buffer, GetName(), m_type_id, &CTaviTransferBuffer::WriteStateAnswerType);
}

CDataBaseQuery::CDataBaseQuery(int64_t query_handle, int32_t type_id) : CDataBaseQuery(query_handle, type_id, false) {}

CDataBaseQuery::CDataBaseQuery(int64_t query_handle, int32_t type_id, bool filter)
    : CTaviMessage(TAVI_KIND_DATABASE_QUERY), m_query_handle(query_handle), m_type_id(type_id), m_filter(filter) {}

CDataBaseQuery::~CDataBaseQuery() = default;

void CDataBaseQuery::WriteStart(CTaviTransferBuffer& buffer) {
    StartWrite(buffer, GetName(), m_type_id, &CTaviTransferBuffer::WriteDataBaseQueryType);
}

// The flag is the only difference from a plain query; kind and type id writer stay the same.
CDataBaseFilter::CDataBaseFilter(int64_t query_handle, int32_t type_id) : CDataBaseQuery(query_handle, type_id, true) {}

CDataBaseFilter::~CDataBaseFilter() = default;

CDataBaseAnswer::CDataBaseAnswer(int32_t type_id) : CTaviMessage(TAVI_KIND_DATABASE_ANSWER), m_type_id(type_id) {}

CDataBaseAnswer::~CDataBaseAnswer() = default;

void CDataBaseAnswer::WriteStart(CTaviTransferBuffer& buffer) {
    StartWrite(buffer, GetName(), m_type_id, &CTaviTransferBuffer::WriteDataBaseAnswerType);
}

}  // namespace TaviAPI_Namespace
