// Bases of the state queries (kind 7), state answers (kind 8), database queries
// and filters (kind 3) and database answers (kind 4). The concrete classes
// implement Write and GetName; WriteStart writes the name (text, with its
// prefix) or the type id of the kind (binary), then "(".
#pragma once

#include <cstdint>

#include "messages/tavi_message.h"

namespace TaviAPI_Namespace {

// Query categories and modes of state queries.
constexpr int32_t STATE_QUERY_CATEGORY_RESOURCE = 1;
constexpr int32_t STATE_QUERY_CATEGORY_CLIENT = 2;
constexpr int32_t STATE_QUERY_CATEGORY_SPECIAL = 3;
constexpr int32_t STATE_QUERY_MODE_FIRST = 1;
constexpr int32_t STATE_QUERY_MODE_NEXT = 2;
constexpr int32_t STATE_QUERY_MODE_BY_NUMBER = 3;
constexpr int32_t STATE_QUERY_MODE_BY_NAME = 4;
constexpr int32_t STATE_QUERY_MODE_SPECIAL = 5;

class CStateQuery : public CTaviMessage {
public:
    CStateQuery(int32_t type_id, int32_t category, int32_t mode);
    ~CStateQuery() override;

    int32_t GetTypeId() const { return m_type_id; }
    int32_t GetQueryCategory() const { return m_category; }
    int32_t GetQueryMode() const { return m_mode; }
    // Copied into the answer so that the client can match it; -1 until set.
    int64_t GetQueryHandle() const { return m_query_handle; }
    void SetQueryHandle(int64_t handle) { m_query_handle = handle; }
    // The connection record the answer goes to (not owned).
    void* GetAnswerTo() const { return m_answer_to; }
    void SetAnswerTo(void* answer_to) { m_answer_to = answer_to; }

    // "?" and the name.
    virtual const char* GetName() const = 0;

protected:
    void WriteStart(CTaviTransferBuffer& buffer);

private:
    int32_t m_type_id;
    int32_t m_category;
    int32_t m_mode;
    int64_t m_query_handle = -1;
    void* m_answer_to = nullptr;
};

class CStateAnswer : public CTaviMessage {
public:
    explicit CStateAnswer(int32_t type_id);
    ~CStateAnswer() override;

    int32_t GetTypeId() const { return m_type_id; }
    int64_t GetQueryHandle() const { return m_query_handle; }
    void SetQueryHandle(int64_t handle) { m_query_handle = handle; }
    void* GetReference() const { return m_reference; }
    void SetReference(void* reference) { m_reference = reference; }

    // "!" and the name.
    virtual const char* GetName() const = 0;

protected:
    void WriteStart(CTaviTransferBuffer& buffer);

private:
    int32_t m_type_id;
    int64_t m_query_handle = -1;
    void* m_reference = nullptr;
};

// Routing of a database query and its answers: the client's query id and the
// connection record that the answer goes to (not owned).
class CDataBaseRouting {
public:
    int64_t GetQueryId() const { return m_query_id; }
    void SetQueryId(int64_t query_id) { m_query_id = query_id; }
    void* GetAnswerTo() const { return m_answer_to; }
    void SetAnswerTo(void* answer_to) { m_answer_to = answer_to; }

private:
    int64_t m_query_id = 0;
    void* m_answer_to = nullptr;
};

class CDataBaseQuery : public CTaviMessage, public CDataBaseRouting {
public:
    CDataBaseQuery(int64_t query_handle, int32_t type_id);
    ~CDataBaseQuery() override;

    int32_t GetTypeId() const { return m_type_id; }
    int64_t GetQueryHandle() const { return m_query_handle; }
    bool IsFilter() const { return m_filter; }

    // "??" and the name of a query, "?#" and the name of a filter.
    virtual const char* GetName() const = 0;

protected:
    CDataBaseQuery(int64_t query_handle, int32_t type_id, bool filter);
    void WriteStart(CTaviTransferBuffer& buffer);

private:
    int64_t m_query_handle;
    int32_t m_type_id;
    bool m_filter;
};

class CDataBaseFilter : public CDataBaseQuery {
public:
    CDataBaseFilter(int64_t query_handle, int32_t type_id);
    ~CDataBaseFilter() override;
};

class CDataBaseAnswer : public CTaviMessage, public CDataBaseRouting {
public:
    explicit CDataBaseAnswer(int32_t type_id);
    ~CDataBaseAnswer() override;

    int32_t GetTypeId() const { return m_type_id; }

    // "!!" and the name.
    virtual const char* GetName() const = 0;

protected:
    void WriteStart(CTaviTransferBuffer& buffer);

private:
    int32_t m_type_id;
};

}  // namespace TaviAPI_Namespace
