// The families of the state queries: what a query of each family stores and
// which query category and mode it has. The concrete CSQ<Name> classes are
// generated (messages/queries) and derive from one family each.
#pragma once

#include <cstdint>
#include <string>

#include "messages/query_messages.h"

namespace TaviAPI_Namespace {

// Resource kinds of the resource queries (not the resource kinds of actions).
constexpr int32_t STATE_QUERY_RESOURCE_VIDEO_INPUT = 1;
constexpr int32_t STATE_QUERY_RESOURCE_VIDEO_OUTPUT = 2;
constexpr int32_t STATE_QUERY_RESOURCE_INPUT_CONTACT = 3;
constexpr int32_t STATE_QUERY_RESOURCE_OUTPUT_CONTACT = 4;
constexpr int32_t STATE_QUERY_RESOURCE_MONITOR_GROUP = 5;
constexpr int32_t STATE_QUERY_RESOURCE_ALARM = 6;
constexpr int32_t STATE_QUERY_RESOURCE_EVENT = 7;

// Fixes the category to resource. Each direct subclass below passes a mode of its own, so category
// and mode together tell which of them a query object is.
class CRessourceQuery : public CStateQuery {
public:
    CRessourceQuery(int32_t type_id, int32_t mode, int32_t resource_kind)
        : CStateQuery(type_id, STATE_QUERY_CATEGORY_RESOURCE, mode), m_resource_kind(resource_kind) {}
    int32_t GetResourceKind() const { return m_resource_kind; }

private:
    // One of the STATE_QUERY_RESOURCE constants above; the constructor stores it unchecked.
    int32_t m_resource_kind;
};

// First resource; with the of-client flag only resources of one client.
class CGetFirstRes : public CRessourceQuery {
public:
    CGetFirstRes(int32_t type_id, int32_t resource_kind, bool only_active, bool only_enabled)
        : CGetFirstRes(type_id, resource_kind, only_active, only_enabled, false, 0) {}
    // Ask this before using GetClientId: in a query without the restriction the client id is just
    // the filler 0.
    bool IsOfClient() const { return m_of_client; }
    int64_t GetClientId() const { return m_client; }
    // The two only-flags are carried as given; the class itself filters nothing.
    bool GetOnlyActive() const { return m_only_active; }
    bool GetOnlyEnabled() const { return m_only_enabled; }

protected:
    // Takes the flag and the client together so that they agree: the public constructor passes
    // false and 0, CGetFirstOfRes passes true and its client.
    CGetFirstRes(int32_t type_id, int32_t resource_kind, bool only_active, bool only_enabled, bool of_client,
                 int64_t client)
        : CRessourceQuery(type_id, STATE_QUERY_MODE_FIRST, resource_kind),
          m_of_client(of_client),
          m_client(client),
          m_only_active(only_active),
          m_only_enabled(only_enabled) {}

private:
    bool m_of_client;
    int64_t m_client;
    bool m_only_active;
    bool m_only_enabled;
};

// Has the same mode as CGetFirstRes and adds no field, so IsOfClient is what distinguishes it, not
// the mode.
class CGetFirstOfRes : public CGetFirstRes {
public:
    // The client is not checked: with 0 the query still counts as restricted to a client.
    CGetFirstOfRes(int32_t type_id, int32_t resource_kind, bool only_active, bool only_enabled, int64_t client)
        : CGetFirstRes(type_id, resource_kind, only_active, only_enabled, true, client) {}
};

// The resource after the one with the current number.
class CGetNextRes : public CRessourceQuery {
public:
    CGetNextRes(int32_t type_id, int32_t resource_kind, bool only_active, bool only_enabled, int32_t number)
        : CGetNextRes(type_id, resource_kind, only_active, only_enabled, number, false, 0) {}
    // The place to go on from, not the resource wanted: 5 asks for the one that follows 5.
    int32_t GetResourceNumber() const { return m_number; }
    bool IsOfClient() const { return m_of_client; }
    int64_t GetClientId() const { return m_client; }
    bool GetOnlyActive() const { return m_only_active; }
    bool GetOnlyEnabled() const { return m_only_enabled; }

protected:
    // Several neighbouring parameters convert into each other silently, so a swapped flag, number
    // or client would still compile; keep the order when adding a caller.
    CGetNextRes(int32_t type_id, int32_t resource_kind, bool only_active, bool only_enabled, int32_t number,
                bool of_client, int64_t client)
        : CRessourceQuery(type_id, STATE_QUERY_MODE_NEXT, resource_kind),
          m_number(number),
          m_of_client(of_client),
          m_client(client),
          m_only_active(only_active),
          m_only_enabled(only_enabled) {}

private:
    int32_t m_number;
    bool m_of_client;
    int64_t m_client;
    bool m_only_active;
    bool m_only_enabled;
};

// Shares the mode of CGetNextRes and is told apart by IsOfClient, as with the first-resource pair.
class CGetNextOfRes : public CGetNextRes {
public:
    // The number comes before the client here: the number is the position in the walk, the client
    // the restriction on it.
    CGetNextOfRes(int32_t type_id, int32_t resource_kind, bool only_active, bool only_enabled, int32_t number,
                  int64_t client)
        : CGetNextRes(type_id, resource_kind, only_active, only_enabled, number, true, client) {}
};

// Names one resource directly, so it has neither the only-flags nor a client restriction.
class CGetRes : public CRessourceQuery {
public:
    CGetRes(int32_t type_id, int32_t resource_kind, int32_t number)
        : CRessourceQuery(type_id, STATE_QUERY_MODE_BY_NUMBER, resource_kind), m_number(number) {}
    // Here the number is the resource wanted, unlike the getter of the same name in CGetNextRes.
    int32_t GetResourceNumber() const { return m_number; }

private:
    int32_t m_number;
};

class CGetByNameRes : public CRessourceQuery {
public:
    // A null name is stored as an empty string, because a std::string must not be built from a
    // null pointer. The text is copied, so the caller's buffer may go away afterwards.
    CGetByNameRes(int32_t type_id, int32_t resource_kind, const char* name)
        : CRessourceQuery(type_id, STATE_QUERY_MODE_BY_NAME, resource_kind), m_name(name != nullptr ? name : "") {}
    // The reference is valid only as long as the query object.
    const std::string& GetResourceName() const { return m_name; }

private:
    std::string m_name;
};

// Carries one value whose meaning depends on the concrete type; nothing here interprets it.
class CGetSpecialRes : public CRessourceQuery {
public:
    CGetSpecialRes(int32_t type_id, int32_t resource_kind, int32_t value)
        : CRessourceQuery(type_id, STATE_QUERY_MODE_SPECIAL, resource_kind), m_value(value) {}
    int32_t GetSpecialValue() const { return m_value; }

private:
    int32_t m_value;
};

// The client counterpart of CRessourceQuery. It needs no kind field, and its subclasses again
// differ by mode.
class CClientQuery : public CStateQuery {
public:
    CClientQuery(int32_t type_id, int32_t mode) : CStateQuery(type_id, STATE_QUERY_CATEGORY_CLIENT, mode) {}
};

// First client; with the of-type flag only clients that pass the client type.
class CGetFirstClient : public CClientQuery {
public:
    CGetFirstClient(int32_t type_id, bool only_logged_in) : CGetFirstClient(type_id, only_logged_in, false, 0) {}
    // When false, GetClientType returns the filler 0 and must not be taken as a type to match.
    bool IsOfType() const { return m_of_type; }
    int32_t GetClientType() const { return m_client_type; }
    bool GetOnlyLoggedIn() const { return m_only_logged_in; }

protected:
    // Protected for the same reason as in CGetFirstRes: flag and client type have to be set as a
    // pair.
    CGetFirstClient(int32_t type_id, bool only_logged_in, bool of_type, int32_t client_type)
        : CClientQuery(type_id, STATE_QUERY_MODE_FIRST),
          m_of_type(of_type),
          m_client_type(client_type),
          m_only_logged_in(only_logged_in) {}

private:
    bool m_of_type;
    int32_t m_client_type;
    bool m_only_logged_in;
};

// Told from CGetFirstClient by IsOfType alone, since both have the mode for first.
class CGetFirstOfClient : public CGetFirstClient {
public:
    CGetFirstOfClient(int32_t type_id, bool only_logged_in, int32_t client_type)
        : CGetFirstClient(type_id, only_logged_in, true, client_type) {}
};

class CGetNextClient : public CClientQuery {
public:
    CGetNextClient(int32_t type_id, bool only_logged_in, int64_t client)
        : CGetNextClient(type_id, only_logged_in, client, false, 0) {}
    // The client to continue after. In CGetNextRes the getter of the same name returns the
    // restriction instead, so the two must not be handled alike.
    int64_t GetClientId() const { return m_client; }
    bool IsOfType() const { return m_of_type; }
    int32_t GetClientType() const { return m_client_type; }
    bool GetOnlyLoggedIn() const { return m_only_logged_in; }

protected:
    // The flag sits between client and client_type, whereas the public constructor of
    // CGetNextOfClient has no flag and takes the two side by side.
    CGetNextClient(int32_t type_id, bool only_logged_in, int64_t client, bool of_type, int32_t client_type)
        : CClientQuery(type_id, STATE_QUERY_MODE_NEXT),
          m_client(client),
          m_of_type(of_type),
          m_client_type(client_type),
          m_only_logged_in(only_logged_in) {}

private:
    int64_t m_client;
    bool m_of_type;
    int32_t m_client_type;
    bool m_only_logged_in;
};

class CGetNextOfClient : public CGetNextClient {
public:
    CGetNextOfClient(int32_t type_id, bool only_logged_in, int64_t client, int32_t client_type)
        : CGetNextClient(type_id, only_logged_in, client, true, client_type) {}
};

// Uses the by-number mode although its key is a 64-bit client id, not a 32-bit number as in
// CGetRes.
class CGetClient : public CClientQuery {
public:
    CGetClient(int32_t type_id, int64_t client) : CClientQuery(type_id, STATE_QUERY_MODE_BY_NUMBER), m_client(client) {}
    int64_t GetClientId() const { return m_client; }

private:
    int64_t m_client;
};

class CGetByNameClient : public CClientQuery {
public:
    // Null becomes an empty name, as in CGetByNameRes.
    CGetByNameClient(int32_t type_id, const char* name)
        : CClientQuery(type_id, STATE_QUERY_MODE_BY_NAME), m_name(name != nullptr ? name : "") {}
    const std::string& GetClientName() const { return m_name; }

private:
    std::string m_name;
};

class CGetSpecialClient : public CClientQuery {
public:
    // The value is 64 bits wide here but 32 in CGetSpecialRes, so code that handles both needs the
    // wider type.
    CGetSpecialClient(int32_t type_id, int64_t value) : CClientQuery(type_id, STATE_QUERY_MODE_SPECIAL), m_value(value) {}
    int64_t GetSpecialValue() const { return m_value; }

private:
    int64_t m_value;
};

// For queries about neither resources nor clients; it stores nothing beyond what CStateQuery
// holds.
class CSpecialQuery : public CStateQuery {
public:
    // The special mode also occurs in CGetSpecialRes and CGetSpecialClient, so the mode alone does
    // not identify this class; the category must be checked first.
    explicit CSpecialQuery(int32_t type_id)
        : CStateQuery(type_id, STATE_QUERY_CATEGORY_SPECIAL, STATE_QUERY_MODE_SPECIAL) {}
};

}  // namespace TaviAPI_Namespace
