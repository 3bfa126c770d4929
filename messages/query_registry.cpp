/*
 * Turns a received name or type id into a message object through the catalogue of its family. The
 * four Create functions only choose the catalogue, the buffer method for a binary type id and the
 * error code; ReadMessage does the work. A text name is first mapped to its type id, so both forms
 * meet in the same FindQueryType lookup and the same reader call.
 */
#include "messages/query_registry.h"

#include <strings.h>

#include "messages/query_messages.h"
#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

namespace {

// Scans from the front because the table is sorted by type id, which says nothing about the order
// of names.
int32_t TypeFromName(const TQueryCatalogue& catalogue, const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < catalogue.Count; ++i) {
        if (strcasecmp(catalogue.Types[i].Name, name) == 0) return catalogue.Types[i].TypeId;
    }
    return -1;
}

// The factory of every family: type id or name, "(", the class's parameters,
// ")". type_error is 7 for queries and filters, 8 for answers.
CTaviMessage* ReadMessage(const TQueryCatalogue& catalogue, bool (CTaviTransferBuffer::*read_type)(int32_t&),
                          int32_t type_error, CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    int32_t type_id = -1;
    if (buffer.IsText()) {
        char name[TAVI_NAME_CAPACITY];
        if (!buffer.ReadName(name, sizeof name)) {
            error = type_error;
            return nullptr;
        }
        // An unknown name gives -1 and is not reported yet. The parenthesis is checked first, so
        // an unknown name without "(" ends in TAVI_ERR_PARAMETER, and one with it in type_error at
        // the lookup below.
        type_id = TypeFromName(catalogue, name);
    } else if (!(buffer.*read_type)(type_id)) {
        error = type_error;
        return nullptr;
    }
    if (!buffer.ReadParamsBegin()) {
        error = TAVI_ERR_PARAMETER;
        return nullptr;
    }
    const TQueryTypeInfo* info = FindQueryType(catalogue, type_id);
    if (info == nullptr) {
        error = type_error;
        return nullptr;
    }
    CTaviMessage* message = info->Read(buffer);
    if (message == nullptr) {
        error = TAVI_ERR_PARAMETER;
        return nullptr;
    }
    // The failure returns above leave used untouched; it is only passed on here.
    return FinishMessageRead(message, buffer, error, used);
}

}  // namespace

// Binary search, so it depends on ascending type ids. With ids 10, 20, 30, 40, 50 and 40 wanted,
// middle is 2 (30), low becomes 3, middle is 3 and the entry is found. An empty catalogue starts
// with high at -1 and gives null at once.
const TQueryTypeInfo* FindQueryType(const TQueryCatalogue& catalogue, int32_t type_id) {
    int32_t low = 0;
    int32_t high = catalogue.Count - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        int32_t id = catalogue.Types[middle].TypeId;
        if (id == type_id) return &catalogue.Types[middle];
        if (id < type_id) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return nullptr;
}

int32_t StateQueryTypeFromName(const char* name) { return TypeFromName(g_StateQueryCatalogue, name); }
int32_t StateAnswerTypeFromName(const char* name) { return TypeFromName(g_StateAnswerCatalogue, name); }
int32_t DataBaseQueryTypeFromName(const char* name) { return TypeFromName(g_DataBaseQueryCatalogue, name); }
int32_t DataBaseAnswerTypeFromName(const char* name) { return TypeFromName(g_DataBaseAnswerCatalogue, name); }

CStateQuery* CreateStateQueryFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    // The downcast is unchecked: it holds only while each reader in this catalogue builds a
    // CStateQuery. A null result stays null.
    return static_cast<CStateQuery*>(ReadMessage(g_StateQueryCatalogue, &CTaviTransferBuffer::ReadStateQueryType,
                                                 TAVI_ERR_QUERY_TYPE, buffer, error, used));
}

CStateAnswer* CreateStateAnswerFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    return static_cast<CStateAnswer*>(ReadMessage(g_StateAnswerCatalogue, &CTaviTransferBuffer::ReadStateAnswerType,
                                                  TAVI_ERR_ANSWER_TYPE, buffer, error, used));
}

CDataBaseQuery* CreateDataBaseQueryFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    // Filters arrive here too, since CDataBaseFilter derives from CDataBaseQuery; IsFilter tells
    // them apart afterwards.
    return static_cast<CDataBaseQuery*>(ReadMessage(g_DataBaseQueryCatalogue,
                                                    &CTaviTransferBuffer::ReadDataBaseQueryType, TAVI_ERR_QUERY_TYPE,
                                                    buffer, error, used));
}

CDataBaseAnswer* CreateDataBaseAnswerFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    return static_cast<CDataBaseAnswer*>(ReadMessage(g_DataBaseAnswerCatalogue,
                                                     &CTaviTransferBuffer::ReadDataBaseAnswerType,
                                                     TAVI_ERR_ANSWER_TYPE, buffer, error, used));
}

}  // namespace TaviAPI_Namespace
