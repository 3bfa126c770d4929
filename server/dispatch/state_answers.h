// State answers from the runtime state: a resource list or the user list finds
// what a state query asks for and the runtime object builds the answer. Null
// means no answer (the dispatcher then sends "!Nothing").
#pragma once

#include "messages/query_messages.h"
#include "server/dispatch/reply_address.h"

class CDispatchSetup;
class CDispatchUserList;
class TRessourceList;

// Resource queries, with the query's reply address published as the asking
// session while the list answers.
TaviAPI_Namespace::CStateAnswer* AnswerRessourceQuery(CDispatchSetup& setup, TRessourceList& list,
                                                       TaviAPI_Namespace::CStateQuery& query, TSessionID asker);
// The list of the query's resource type; null for a type the setup has no list of.
TRessourceList* ListForQuery(CDispatchSetup& setup, TaviAPI_Namespace::CStateQuery& query);
TaviAPI_Namespace::CStateAnswer* AnswerClientQuery(CDispatchUserList& users, TaviAPI_Namespace::CStateQuery& query);
