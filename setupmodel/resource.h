// TRessource: the base of every configured resource (video inputs and outputs,
// contacts, illuminators, tours, cycles, timers, events, report texts, profiles,
// monitor groups, alarms), and the contact and illuminator kinds.
//
// A resource belongs to an owner (a device interface or the setup's own server
// interface) and holds one reference on it until ReleaseReferences or its
// destruction. It has a local id (its number within the owner) and a global id
// (the system-wide number that actions carry).
//
// The configuration classes carry no runtime state: the server's runtime classes
// derive from them and add it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/reference_object.h"
#include "setupmodel/registry.h"
#include "setupmodel/resource_kind.h"
#include "setupmodel/resource_owner.h"

class TSetupRessources;
class TRessourceFactory;

class TRessource : public CReferenceObject {
 public:
  // Adds one reference to the owner (none allowed) and copies its user id.
  TRessource(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name, std::string description,
             bool enabled, TRessourceKind kind);
  // Releases the owner reference unless ReleaseReferences did.
  ~TRessource() override;
  TRessource(const TRessource&) = delete;
  TRessource& operator=(const TRessource&) = delete;

  // Writes the resource's values into a registry node.
  virtual void Save(TQsmRegNode& node) const = 0;
  virtual int64_t GetOwnerID() const { return m_ownerId; }
  // Looks up the objects that the resource names by id; the base names none.
  virtual void ResolveReferences(TSetupRessources& /*setup*/) {}
  // Drops every reference the resource holds on other configuration objects;
  // the base part releases the owner reference once.
  virtual void ReleaseReferences();
  // Called by the runtime after a setup change; empty here.
  virtual void RuntimeHook() {}
  // Extension points of the runtime classes, which carry the live state: take
  // it over from the resource of the same global id and owner in the setup this
  // one replaces, and start it afresh. Nothing to do in the configuration.
  virtual void TakeOverRuntimeState(TRessource& /*previous*/) {}
  virtual void ReinitializeRuntimeState() {}

  TRessourceOwner* GetOwner() const { return m_owner; }
  int32_t GetLocalID() const { return m_localId; }
  int32_t GetGlobalID() const { return m_globalId; }
  void SetGlobalID(int32_t id) { m_globalId = id; }
  void SetLocalID(int32_t id) { m_localId = id; }
  const std::string& GetName() const { return m_name; }
  const std::string& GetDescription() const { return m_description; }
  // A list that holds the resource keeps its name index sorted only when the
  // resource is taken out before and added again after a new name.
  void SetName(std::string name) { m_name = std::move(name); }
  void SetDescription(std::string description) { m_description = std::move(description); }
  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  TRessourceKind GetKind() const { return m_kind; }
  bool IsReleased() const { return m_released; }

 protected:
  // Writes "GlobalID", "LocalID", "Name", "Description", "Enabled"; false at the
  // first write that fails.
  bool SaveDeviceBase(TQsmRegNode& node) const;

 private:
  bool m_released = false;
  TRessourceOwner* m_owner;
  int64_t m_ownerId;
  int32_t m_localId;
  int32_t m_globalId;
  std::string m_name;
  std::string m_description;
  bool m_enabled;
  TRessourceKind m_kind;
};

// Releases a counted object held in a slot and clears the slot.
template <class T>
void ReleaseAndClear(T*& slot) {
  if (slot != nullptr) {
    T* held = slot;
    slot = nullptr;
    held->Release();
  }
}

// Lets the slot hold `object` (a reference is added) in place of what it held.
template <class T>
void ReplaceHeld(T*& slot, T* object) {
  if (object != nullptr) object->AddRef();
  ReleaseAndClear(slot);
  slot = object;
}

// The values that every device resource node starts with, all required.
struct TDeviceBaseValues {
  int32_t GlobalID = 0;
  int32_t LocalID = 0;
  std::string Name;
  std::string Description;
  bool Enabled = false;

  // Reads "GlobalID", "LocalID", "Name", "Description", "Enabled" in this order;
  // false at the first one missing or of another type.
  bool Read(const TQsmRegNode& node);
};

class TInputContact : public TRessource {
 public:
  TInputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name, std::string description,
                bool enabled, bool reactionRescann, bool reactionSetup, int16_t operationType);

  // Reads a contact node; none when a value is missing or mistyped.
  static TInputContact* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  bool GetReactionRescann() const { return m_reactionRescann; }
  bool GetReactionSetup() const { return m_reactionSetup; }
  int16_t GetOperationType() const { return m_operationType; }
  void SetReactionRescann(bool value) { m_reactionRescann = value; }
  void SetReactionSetup(bool value) { m_reactionSetup = value; }
  void SetOperationType(int16_t value) { m_operationType = value; }
  // The contact's default state, set by its list.
  int32_t GetState() const { return m_state; }
  void SetState(int32_t state) { m_state = state; }

 private:
  bool m_reactionRescann;
  bool m_reactionSetup;
  int16_t m_operationType;
  int32_t m_state = 1;
};

class TOutputContact : public TRessource {
 public:
  TOutputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name, std::string description,
                 bool enabled, int32_t blinkOnTime, int32_t blinkPeriod, int16_t startState);

  static TOutputContact* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  int32_t GetBlinkOnTime() const { return m_blinkOnTime; }
  int32_t GetBlinkPeriod() const { return m_blinkPeriod; }
  // Milliseconds, shared by every state profile that lets the contact blink.
  void SetBlinkTiming(int32_t onTime, int32_t period) {
    m_blinkOnTime = onTime;
    m_blinkPeriod = period;
  }
  int16_t GetStartState() const { return m_startState; }
  int32_t GetState() const { return m_state; }
  void SetState(int32_t state) { m_state = state; }

 private:
  int32_t m_blinkOnTime;
  int32_t m_blinkPeriod;
  int16_t m_startState;
  int32_t m_state = 1;
};

class TIlluminator : public TRessource {
 public:
  TIlluminator(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name, std::string description,
               bool enabled, bool hasInputContact);

  static TIlluminator* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  bool GetHasInputContact() const { return m_hasInputContact; }
  void SetHasInputContact(bool value) { m_hasInputContact = value; }

 private:
  bool m_hasInputContact;
};
