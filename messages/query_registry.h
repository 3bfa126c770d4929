// Name tables and factories of the state queries and answers (kinds 7 and 8)
// and of the database queries, filters and answers (kinds 3 and 4).
//
// The catalogues are generated from the tables in messages/queries: one sorted
// table per family, each entry naming the type (prefix included) and pointing
// to the reader of its class. A reader is called after "(" and reads the
// parameters in wire order; it returns null when a read failed, before
// anything was built. The factories read ")" themselves.
#pragma once

#include <cstdint>

#include "messages/tavi_message.h"

namespace TaviAPI_Namespace {

class CTaviTransferBuffer;
class CStateQuery;
class CStateAnswer;
class CDataBaseQuery;
class CDataBaseAnswer;

struct TQueryTypeInfo {
    int32_t TypeId;
    const char* Name;  // with its prefix: "?GetVideoInput", "!!DBOk", "?#TypeID"
    CTaviMessage* (*Read)(CTaviTransferBuffer& buffer);
};

struct TQueryCatalogue {
    const TQueryTypeInfo* Types;  // sorted by type id
    int32_t Count;
};

// The generated catalogues.
extern const TQueryCatalogue g_StateQueryCatalogue;
extern const TQueryCatalogue g_StateAnswerCatalogue;
extern const TQueryCatalogue g_DataBaseQueryCatalogue;  // queries and filters
extern const TQueryCatalogue g_DataBaseAnswerCatalogue;

// Type id of a name, prefix included, compared whole without regard to case;
// -1 when the name is not in the table (0 is the id of "!Nothing").
int32_t StateQueryTypeFromName(const char* name);
int32_t StateAnswerTypeFromName(const char* name);
int32_t DataBaseQueryTypeFromName(const char* name);
int32_t DataBaseAnswerTypeFromName(const char* name);

// The entry of a type id, or null.
const TQueryTypeInfo* FindQueryType(const TQueryCatalogue& catalogue, int32_t type_id);

// Factories, called by CTaviMessage::ReadFromBuffer after the header. On
// failure: error 4 (parenthesis or parameter), 7 (queries and filters) or 8
// (answers) when the name or type id is unreadable or has no class; null.
CStateQuery* CreateStateQueryFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);
CStateAnswer* CreateStateAnswerFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);
CDataBaseQuery* CreateDataBaseQueryFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);
CDataBaseAnswer* CreateDataBaseAnswerFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);

}  // namespace TaviAPI_Namespace
