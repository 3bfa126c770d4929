// The servers of the older matrix product (Quasmere II) and the event types
// each of them offers, with their lists.
//
// An event type's resource name is its id in decimal; its event type name is
// kept apart. A server's event type list feeds the setup's list of all event
// types, which refuses a second id or name: an event type id is unique among
// all Quasmere II servers of a setup.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"

class CQsmIIServer;

class CQsmIIEventTyp : public TRessource {
 public:
  CQsmIIEventTyp(TRessourceOwner* owner, CQsmIIServer* server, int32_t eventTypeId, std::string eventName,
                 std::string description, bool enabled);

  void Save(TQsmRegNode& node) const override;

  int32_t GetEventTypeID() const { return GetGlobalID(); }
  // The event type's own name (the resource name is the id).
  const std::string& GetEventName() const { return m_eventName; }
  void SetEventName(std::string name) { m_eventName = std::move(name); }
  // The server whose list holds the event type.
  CQsmIIServer* GetServer() const { return m_server; }

 private:
  CQsmIIServer* m_server;
  std::string m_eventName;
};

// The event types of one server; the setup's own list of all event types has
// neither server nor parent.
class CQsmIIEventTypList : public TRessourceList {
 public:
  CQsmIIEventTypList(TRessourceOwner* context, TSetupRessources* setup, CQsmIIServer* server,
                     CQsmIIEventTypList* parent);

  // A new event type of the list's server; none without a server or when a
  // value is missing.
  TRessource* CreateFromNode(const TQsmRegNode& node) override;
  bool Add(TRessource* resource) override;

  CQsmIIServer* Server() const { return m_server; }
  CQsmIIEventTyp* ItemAt(int32_t i) { return static_cast<CQsmIIEventTyp*>(At(i)); }
  // fn(CQsmIIEventTyp&) for every item in the list's order, under its lock.
  template <typename Fn>
  void ForEach(Fn fn) {
    TRessourceListLock lock(*this);
    for (int32_t i = First(); i >= 0; i = Next(i)) fn(*ItemAt(i));
  }

 private:
  CQsmIIServer* m_server;
};

class CQsmIIServer : public TRessource {
 public:
  // eventTypes: the setup's list of all event types, the parent of the server's own.
  CQsmIIServer(TRessourceOwner* owner, TSetupRessources* setup, CQsmIIEventTypList* eventTypes, int32_t serverId,
               std::string name, std::string description, bool enabled, std::string password);
  ~CQsmIIServer() override;

  // Reads "ServerID", "Name", "Description", "Password", "Enabled" (all
  // required), then the event types of the child "EventTypes".
  static CQsmIIServer* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup,
                                      CQsmIIEventTypList* eventTypes, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;
  // Also takes the server's event types out of the setup's list (done by the
  // destructor when not before).
  void ReleaseReferences() override;

  int32_t GetServerID() const { return GetGlobalID(); }
  const std::string& GetPassword() const { return m_password; }
  void SetPassword(std::string password) { m_password = std::move(password); }
  CQsmIIEventTypList& EventTypes() { return m_eventTypes; }

 private:
  void LeaveSetupList();

  std::string m_password;
  CQsmIIEventTypList m_eventTypes;
  bool m_leftSetupList = false;
};

class CQsmIIServerList : public TRessourceList {
 public:
  // eventTypes: the setup's list of all event types.
  CQsmIIServerList(TRessourceOwner* context, TSetupRessources* setup, CQsmIIEventTypList* eventTypes);

  TRessource* CreateFromNode(const TQsmRegNode& node) override;
  bool Add(TRessource* resource) override;

  CQsmIIServer* Find(int32_t serverId) { return static_cast<CQsmIIServer*>(FindByGlobalID(serverId)); }
  CQsmIIServer* ItemAt(int32_t i) { return static_cast<CQsmIIServer*>(At(i)); }
  // fn(CQsmIIServer&) for every server in the list's order, under its lock.
  template <typename Fn>
  void ForEach(Fn fn) {
    TRessourceListLock lock(*this);
    for (int32_t i = First(); i >= 0; i = Next(i)) fn(*ItemAt(i));
  }

 private:
  CQsmIIEventTypList* m_eventTypes;
};
