// TRessourceList: a group of resources kept in three sorted indexes at once (by
// owner and local id, by global id, by name without regard to case), and the
// sorted link lists of device interfaces.
//
// A global list (the setup's lists) refuses a second global id and a second name;
// a local list (a device interface's own) refuses a second local id of the same
// owner and passes every resource on to its parent, the setup's global list of the
// same kind: a resource the parent refuses is refused by the local list too.
// Lock order: a local list, then its parent.
//
// A load adds many resources at once: between BeginLoad and EndLoad a list
// takes each resource it accepts at the end and sorts them all into its indexes
// once, at EndLoad or at the first access by position; its finds meanwhile look
// resources up in hash maps of everything it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/sorted_ptr_vector.h"
#include "setupmodel/registry.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_link.h"

class TSetupRessources;

// One index: holds one reference per resource.
class TRessourceIndex : public CTSortedRefPtrVector<TRessource, 16, 16> {};

class TLocalIDRessourceList : public TRessourceIndex {
 public:
  bool Less(const TRessource* a, const TRessource* b) const override;
};
class TGlobalIDRessourceList : public TRessourceIndex {
 public:
  bool Less(const TRessource* a, const TRessource* b) const override;
};
class TNameRessourceList : public TRessourceIndex {
 public:
  bool Less(const TRessource* a, const TRessource* b) const override;
};

class TRessourceList {
 public:
  // context: the owner handed to the readers; setup: the setup the readers look
  // things up in (none allowed); parent: the global list a local list feeds.
  TRessourceList(TRessourceOwner* context, TSetupRessources* setup, bool globalMode, TRessourceList* parent);
  virtual ~TRessourceList();
  TRessourceList(const TRessourceList&) = delete;
  TRessourceList& operator=(const TRessourceList&) = delete;

  // The reader of the list's kind: a new resource with one reference, or none.
  virtual TRessource* CreateFromNode(const TQsmRegNode& node) = 0;
  // Writes the resources in name order into the children "1", "2", ...
  virtual void SaveNumbered(TQsmRegNode& node);
  // Writes each resource into the child named by its name.
  virtual void SaveByName(TQsmRegNode& node);
  // ResolveReferences of every resource in global-id order.
  virtual void ResolveAll(TSetupRessources& setup);
  // Takes the caller's reference over when it returns true; on false the caller
  // keeps its reference.
  virtual bool Add(TRessource* resource);

  void Lock();
  void Unlock();
  // Lockable, so that std::scoped_lock takes two lists together.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock();

  // Takes a resource that the list holds out of the three indexes.
  void Remove(TRessource* resource);
  // Borrowed pointers (no reference added), or none.
  TRessource* FindByGlobalID(int32_t id);
  // Owner id 0 compares the local id only.
  TRessource* FindByLocalID(int64_t ownerId, int32_t localId);
  TRessource* FindByName(std::string_view name);
  int32_t IndexOfGlobalID(int32_t id);
  // The first Quasmere II event type of `list`, in its order, whose server has
  // the id of `server` and whose event type name equals `name` in any letter
  // case (borrowed), or none.
  static TRessource* FindEntryOf(TRessourceList& list, const TRessource* server, std::string_view name);

  // Iteration over the global-id index (global mode) or the local-id index.
  int32_t First();
  int32_t Next(int32_t i);
  TRessource* At(int32_t i);
  int32_t Count();

  // Reads every child node through CreateFromNode, in one load; refused
  // resources are released.
  void LoadFromNode(const TQsmRegNode& node);
  // Loads nest; the outermost EndLoad sorts the loaded resources in. expected:
  // about how many resources will come (room is made for them).
  void BeginLoad(int32_t expected = 0);
  void EndLoad();
  // ReleaseReferences of every resource in global-id order.
  void ReleaseAll();
  // ReinitializeRuntimeState of every resource in global-id order.
  void ReinitializeAll();
  // Every resource of this list takes over the runtime state of the resource of
  // `previous` with the same global id and the same owner id (both locked).
  void TakeOverRuntimeState(TRessourceList& previous);

  bool IsGlobal() const { return m_globalMode; }
  TRessourceOwner* Context() const { return m_context; }
  TSetupRessources* Setup() const { return m_setup; }
  TRessourceList* Parent() const { return m_parent; }

 private:
  struct TLoadIndex;

  bool Insert(TRessource* resource);
  TRessourceIndex& IterationIndex();
  // The resources of the running load join the three indexes.
  void SortInLoaded();

  TRessourceOwner* m_context;
  TSetupRessources* m_setup;
  TLocalIDRessourceList m_localIndex;
  TGlobalIDRessourceList m_globalIndex;
  TNameRessourceList m_nameIndex;
  bool m_globalMode;
  TRessourceList* m_parent;
  int32_t m_loadDepth = 0;
  std::vector<TRessource*> m_loaded;         // accepted by the load, each with the three indexes' references
  std::unique_ptr<TLoadIndex> m_loadIndex;  // while a load runs
};

// Holds a load of the list for a scope.
class TRessourceListLoad {
 public:
  explicit TRessourceListLoad(TRessourceList& list, int32_t expected = 0) : m_list(list) { m_list.BeginLoad(expected); }
  ~TRessourceListLoad() { m_list.EndLoad(); }
  TRessourceListLoad(const TRessourceListLoad&) = delete;
  TRessourceListLoad& operator=(const TRessourceListLoad&) = delete;

 private:
  TRessourceList& m_list;
};

// Holds the list's three locks for a scope.
class TRessourceListLock {
 public:
  explicit TRessourceListLock(TRessourceList& list) : m_list(list) { m_list.Lock(); }
  ~TRessourceListLock() { m_list.Unlock(); }
  TRessourceListLock(const TRessourceListLock&) = delete;
  TRessourceListLock& operator=(const TRessourceListLock&) = delete;

 private:
  TRessourceList& m_list;
};

// A list of one kind T, read by T::CreateFromNode (owner, setup, node); it
// refuses resources of any other class.
template <class T>
class TRessourceListOf : public TRessourceList {
 public:
  using TRessourceList::TRessourceList;

  TRessource* CreateFromNode(const TQsmRegNode& node) override { return T::CreateFromNode(Context(), Setup(), node); }
  bool Add(TRessource* resource) override {
    return dynamic_cast<T*>(resource) != nullptr && TRessourceList::Add(resource);
  }
  T* Find(int32_t globalId) { return static_cast<T*>(FindByGlobalID(globalId)); }
  T* ItemAt(int32_t i) { return static_cast<T*>(At(i)); }
  // fn(T&) for every item in iteration order, under the list's lock.
  template <typename Fn>
  void ForEach(Fn fn) {
    TRessourceListLock lock(*this);
    for (int32_t i = First(); i >= 0; i = Next(i)) fn(*ItemAt(i));
  }
};

// The device kinds. A global list belongs to the setup; a local list to a
// device interface, whose setup's global list of the same kind is its parent.
class TVideoInputList : public TRessourceListOf<TVideoInput> {
 public:
  using TRessourceListOf::TRessourceListOf;
};
class TVideoOutputList : public TRessourceListOf<TVideoOutput> {
 public:
  using TRessourceListOf::TRessourceListOf;
};
class TIlluminatorList : public TRessourceListOf<TIlluminator> {
 public:
  using TRessourceListOf::TRessourceListOf;
};

// The contact lists set their default contact state (1 unless changed) into
// every contact they read.
template <class Contact>
class TContactList : public TRessourceListOf<Contact> {
 public:
  using TRessourceListOf<Contact>::TRessourceListOf;
  TRessource* CreateFromNode(const TQsmRegNode& node) override {
    Contact* contact = Contact::CreateFromNode(this->Context(), this->Setup(), node);
    if (contact != nullptr) contact->SetState(m_defaultState);
    return contact;
  }
  void SetDefaultState(int32_t state) { m_defaultState = state; }
  int32_t GetDefaultState() const { return m_defaultState; }

 private:
  int32_t m_defaultState = 1;
};

class TInputContactList : public TContactList<TInputContact> {
 public:
  using TContactList::TContactList;
};
class TOutputContactList : public TContactList<TOutputContact> {
 public:
  using TContactList::TContactList;
};

// The setup of an owner; none for no owner or one outside a setup.
inline TSetupRessources* SetupOf(TRessourceOwner* owner) { return owner != nullptr ? owner->GetOwnerSetup() : nullptr; }
// The global list of a setup that a local list of the kind feeds.
TRessourceList* GlobalListOf(TSetupRessources* setup, TRessourceKind kind);

// A local list of a device interface: its parent is the global list of the
// interface's setup (none when the interface belongs to no setup).
template <class Kind, TRessourceKind kKind>
class TLocalList : public Kind {
 public:
  explicit TLocalList(TRessourceOwner* owner)
      : Kind(owner, SetupOf(owner), false, GlobalListOf(SetupOf(owner), kKind)) {}
};

using TLocalVideoInputList = TLocalList<TVideoInputList, TRessourceKind::VideoInput>;
using TLocalVideoOutputList = TLocalList<TVideoOutputList, TRessourceKind::VideoOutput>;
using TLocalInputContactList = TLocalList<TInputContactList, TRessourceKind::InputContact>;
using TLocalOutputContactList = TLocalList<TOutputContactList, TRessourceKind::OutputContact>;
using TLocalIlluminatorList = TLocalList<TIlluminatorList, TRessourceKind::Illuminator>;

// A device interface's links, sorted by local id; holds one reference per link.
class TLocalRessourceLinkList : public CTSortedRefPtrVector<TRessourceLink, 16, 16> {
 public:
  explicit TLocalRessourceLinkList(TRessourceOwner* owner) : m_owner(owner) {}

  bool Less(const TRessourceLink* a, const TRessourceLink* b) const override;
  // The link reader of the list's kind, or none.
  virtual TRessourceLink* CreateFromNode(const TQsmRegNode& node) = 0;
  // Writes the links in local-id order into the children "1", "2", ...
  virtual void SaveNumbered(TQsmRegNode& node);

  // Refuses a second link with the same local id; takes the caller's reference
  // over when it returns true.
  bool AddLink(TRessourceLink* link);
  TRessourceLink* FindByLocalID(int32_t localId);
  // Reads every child node; refused links are released.
  void LoadFromNode(const TQsmRegNode& node);
  void ResolveAll();
  void ReleaseAll();

  TRessourceOwner* Owner() const { return m_owner; }

 private:
  TRessourceOwner* m_owner;
};

class TVideoSensorList : public TLocalRessourceLinkList {
 public:
  using TLocalRessourceLinkList::TLocalRessourceLinkList;
  TRessourceLink* CreateFromNode(const TQsmRegNode& node) override;
};
class TVideoInputLinkList : public TLocalRessourceLinkList {
 public:
  using TLocalRessourceLinkList::TLocalRessourceLinkList;
  TRessourceLink* CreateFromNode(const TQsmRegNode& node) override;
};
class TVideoOutputLinkList : public TLocalRessourceLinkList {
 public:
  using TLocalRessourceLinkList::TLocalRessourceLinkList;
  TRessourceLink* CreateFromNode(const TQsmRegNode& node) override;
};
