#include "setupmodel/resource_list.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>

#include "setupmodel/numbered_list.h"
#include "setupmodel/setup_ressources.h"

bool TLocalIDRessourceList::Less(const TRessource* a, const TRessource* b) const {
  if (a->GetOwnerID() != b->GetOwnerID()) return a->GetOwnerID() < b->GetOwnerID();
  return a->GetLocalID() < b->GetLocalID();
}

bool TGlobalIDRessourceList::Less(const TRessource* a, const TRessource* b) const {
  return a->GetGlobalID() < b->GetGlobalID();
}

bool TNameRessourceList::Less(const TRessource* a, const TRessource* b) const {
  return CompareRegNames(a->GetName(), b->GetName()) < 0;
}

namespace {

// Bisection over a sorted index: the first item whose key is not below the
// searched one; cmp(item) gives the sign of (item key) - (searched key).
template <class Cmp>
TRessource* BisectIndex(TRessourceIndex& index, Cmp cmp) {
  CAutoLock<TRessourceIndex> lock(index);
  int32_t lo = 0;
  int32_t hi = index.Count();
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (cmp(index.Get(mid)) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  TRessource* item = index.Get(lo);
  return item != nullptr && cmp(item) == 0 ? item : nullptr;
}

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

struct TLocalKey {
  int64_t Owner;
  int32_t Local;
  bool operator==(const TLocalKey& other) const { return Owner == other.Owner && Local == other.Local; }
};

struct TLocalKeyHash {
  size_t operator()(const TLocalKey& key) const {
    return std::hash<int64_t>()(key.Owner) ^ (std::hash<int32_t>()(key.Local) * 0x9e3779b97f4a7c15ull);
  }
};

TLocalKey LocalKeyOf(const TRessource* r) { return {r->GetOwnerID(), r->GetLocalID()}; }

}  // namespace

// Each key names the resource that comes first in its index among those that
// share it, as the bisection finds it, and how many share it. A global list
// keeps the keys it refuses repeats of (global id, name), a local list its
// local key; a find by another key sorts the load in first.
struct TRessourceList::TLoadIndex {
  struct TEntry {
    TRessource* First;
    int32_t Count;
  };
  explicit TLoadIndex(bool global) : Global(global) {}
  const bool Global;
  std::unordered_map<int32_t, TEntry> ByGlobalID;
  std::unordered_map<std::string, TEntry> ByName;  // FoldedRegName
  std::unordered_map<TLocalKey, TEntry, TLocalKeyHash> ByLocalID;

  void Reserve(size_t count) {
    if (Global) {
      ByGlobalID.reserve(count);
      ByName.reserve(count);
    } else {
      ByLocalID.reserve(count);
    }
  }

  template <class Map, class Key>
  static void Count(Map& map, const Key& key, TRessource* r) {
    ++map.try_emplace(key, TEntry{r, 0}).first->second.Count;
  }
  template <class Map, class Key>
  static TRessource* Find(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found != map.end() ? found->second.First : nullptr;
  }

  void Add(TRessource* r) {
    if (Global) {
      Count(ByGlobalID, r->GetGlobalID(), r);
      Count(ByName, FoldedRegName(r->GetName()), r);
    } else {
      Count(ByLocalID, LocalKeyOf(r), r);
    }
  }

  // Takes r out of one map; when another resource shares its key and r came
  // first, the next one in the settled index, or else the first of the loaded
  // ones, comes first now.
  template <class Map, class Key, class Same>
  static void Drop(Map& map, const Key& key, TRessource* r, TRessourceIndex& index,
                   const std::vector<TRessource*>& loaded, Same same) {
    const auto found = map.find(key);
    if (found == map.end()) return;
    if (--found->second.Count <= 0) {
      map.erase(found);
      return;
    }
    if (found->second.First != r) return;
    TRessource* next = nullptr;
    for (int32_t i = 0; i < index.Count() && next == nullptr; ++i) {
      if (index.Get(i) != r && same(index.Get(i))) next = index.Get(i);
    }
    for (size_t i = 0; i < loaded.size() && next == nullptr; ++i) {
      if (loaded[i] != r && same(loaded[i])) next = loaded[i];
    }
    found->second.First = next;
  }

  void Remove(TRessource* r, TRessourceList& list) {
    if (!Global) {
      const TLocalKey local = LocalKeyOf(r);
      Drop(ByLocalID, local, r, list.m_localIndex, list.m_loaded,
           [local](const TRessource* other) { return LocalKeyOf(other) == local; });
      return;
    }
    const int32_t id = r->GetGlobalID();
    Drop(ByGlobalID, id, r, list.m_globalIndex, list.m_loaded,
         [id](const TRessource* other) { return other->GetGlobalID() == id; });
    const std::string& name = r->GetName();
    Drop(ByName, FoldedRegName(name), r, list.m_nameIndex, list.m_loaded,
         [&name](const TRessource* other) { return CompareRegNames(other->GetName(), name) == 0; });
  }
};

TRessourceList::TRessourceList(TRessourceOwner* context, TSetupRessources* setup, bool globalMode,
                               TRessourceList* parent)
    : m_context(context), m_setup(setup), m_globalMode(globalMode), m_parent(parent) {}

TRessourceList::~TRessourceList() {
  TRessourceListLock lock(*this);
  SortInLoaded();
  m_loadIndex.reset();
  m_localIndex.Clear();
  m_globalIndex.Clear();
  m_nameIndex.Clear();
}

void TRessourceList::Lock() {
  m_localIndex.Lock();
  m_globalIndex.Lock();
  m_nameIndex.Lock();
}

void TRessourceList::Unlock() {
  m_nameIndex.Unlock();
  m_globalIndex.Unlock();
  m_localIndex.Unlock();
}

bool TRessourceList::try_lock() {
  if (!m_localIndex.try_lock()) return false;
  if (!m_globalIndex.try_lock()) {
    m_localIndex.Unlock();
    return false;
  }
  if (!m_nameIndex.try_lock()) {
    m_globalIndex.Unlock();
    m_localIndex.Unlock();
    return false;
  }
  return true;
}

bool TRessourceList::Insert(TRessource* resource) {
  if (m_loadDepth > 0) {
    try {
      m_loaded.push_back(resource);
      m_loadIndex->Add(resource);
    } catch (...) {
      if (!m_loaded.empty() && m_loaded.back() == resource) m_loaded.pop_back();
      return false;
    }
    for (int i = 0; i < 3; ++i) resource->AddRef();
    return true;
  }
  resource->AddRef();
  if (m_localIndex.Add(resource) < 0) {
    resource->Release();
    return false;
  }
  resource->AddRef();
  if (m_globalIndex.Add(resource) < 0) {
    m_localIndex.Remove(resource);
    resource->Release();
    resource->Release();
    return false;
  }
  resource->AddRef();
  if (m_nameIndex.Add(resource) < 0) {
    m_localIndex.Remove(resource);
    m_globalIndex.Remove(resource);
    resource->Release();
    resource->Release();
    resource->Release();
    return false;
  }
  return true;
}

bool TRessourceList::Add(TRessource* resource) {
  if (resource == nullptr) return false;
  TRessourceListLock lock(*this);
  if (m_globalMode) {
    if (FindByGlobalID(resource->GetGlobalID()) != nullptr || FindByName(resource->GetName()) != nullptr) return false;
  } else if (FindByLocalID(resource->GetOwnerID(), resource->GetLocalID()) != nullptr) {
    return false;
  }
  if (!Insert(resource)) return false;
  if (m_parent != nullptr) {
    resource->AddRef();  // the parent's, passed on when it accepts
    if (!m_parent->Add(resource)) {
      resource->Release();
      Remove(resource);
      return false;
    }
  }
  resource->Release();  // the caller's reference, now held by the indexes
  return true;
}

void TRessourceList::Remove(TRessource* resource) {
  TRessourceListLock lock(*this);
  if (m_loadIndex != nullptr) {
    const auto loaded = std::find(m_loaded.rbegin(), m_loaded.rend(), resource);
    if (loaded != m_loaded.rend()) {
      m_loaded.erase(std::next(loaded).base());
      m_loadIndex->Remove(resource, *this);
      for (int i = 0; i < 3; ++i) resource->Release();
      return;
    }
  }
  int released = 0;
  if (m_localIndex.Remove(resource)) ++released;
  if (m_globalIndex.Remove(resource)) ++released;
  if (m_nameIndex.Remove(resource)) ++released;
  if (released > 0 && m_loadIndex != nullptr) m_loadIndex->Remove(resource, *this);
  while (released-- > 0) resource->Release();
}

// The finds hold their index's lock, under which a load's maps change too; a
// find by a key the load does not keep takes every lock and sorts the load in.
TRessource* TRessourceList::FindByGlobalID(int32_t id) {
  const auto cmp = [id](const TRessource* r) { return Sign(r->GetGlobalID(), id); };
  {
    CAutoLock<TRessourceIndex> lock(m_globalIndex);
    if (m_loadIndex == nullptr) return BisectIndex(m_globalIndex, cmp);
    if (m_loadIndex->Global) {
      TRessource* found = TLoadIndex::Find(m_loadIndex->ByGlobalID, id);
      return found != nullptr && found->GetGlobalID() == id ? found : nullptr;
    }
  }
  TRessourceListLock all(*this);
  SortInLoaded();
  return BisectIndex(m_globalIndex, cmp);
}

TRessource* TRessourceList::FindByLocalID(int64_t ownerId, int32_t localId) {
  CAutoLock<TRessourceIndex> lock(m_localIndex);
  if (ownerId == 0) {
    // The index is sorted by owner first: without an owner only a scan finds
    // the first resource with that local id.
    TRessourceListLock all(*this);
    SortInLoaded();
    for (int32_t i = 0; i < m_localIndex.Count(); ++i) {
      if (m_localIndex.Get(i)->GetLocalID() == localId) return m_localIndex.Get(i);
    }
    return nullptr;
  }
  if (m_loadIndex != nullptr && !m_loadIndex->Global) {
    const TLocalKey key{ownerId, localId};
    TRessource* found = TLoadIndex::Find(m_loadIndex->ByLocalID, key);
    return found != nullptr && LocalKeyOf(found) == key ? found : nullptr;
  }
  if (m_loadIndex != nullptr) {
    TRessourceListLock all(*this);  // the local index's lock comes first
    SortInLoaded();
  }
  return BisectIndex(m_localIndex, [ownerId, localId](const TRessource* r) {
    const int owner = Sign(r->GetOwnerID(), ownerId);
    return owner != 0 ? owner : Sign(r->GetLocalID(), localId);
  });
}

TRessource* TRessourceList::FindByName(std::string_view name) {
  const auto cmp = [name](const TRessource* r) { return CompareRegNames(r->GetName(), name); };
  {
    CAutoLock<TRessourceIndex> lock(m_nameIndex);
    if (m_loadIndex == nullptr) return BisectIndex(m_nameIndex, cmp);
    if (m_loadIndex->Global) {
      TRessource* found = TLoadIndex::Find(m_loadIndex->ByName, FoldedRegName(name));
      return found != nullptr && CompareRegNames(found->GetName(), name) == 0 ? found : nullptr;
    }
  }
  TRessourceListLock all(*this);
  SortInLoaded();
  return BisectIndex(m_nameIndex, cmp);
}

int32_t TRessourceList::IndexOfGlobalID(int32_t id) {
  TRessourceListLock lock(*this);
  SortInLoaded();
  for (int32_t i = 0; i < m_globalIndex.Count(); ++i) {
    if (m_globalIndex.Get(i)->GetGlobalID() == id) return i;
  }
  return -1;
}

TRessourceIndex& TRessourceList::IterationIndex() {
  return m_globalMode ? static_cast<TRessourceIndex&>(m_globalIndex) : m_localIndex;
}

int32_t TRessourceList::First() {
  TRessourceListLock lock(*this);
  SortInLoaded();
  return IterationIndex().Count() > 0 ? 0 : -1;
}

int32_t TRessourceList::Next(int32_t i) {
  TRessourceListLock lock(*this);
  SortInLoaded();
  return i >= 0 && i + 1 < IterationIndex().Count() ? i + 1 : -1;
}

TRessource* TRessourceList::At(int32_t i) {
  TRessourceListLock lock(*this);
  SortInLoaded();
  return IterationIndex().Get(i);
}

int32_t TRessourceList::Count() {
  TRessourceListLock lock(*this);
  return m_globalIndex.Count() + static_cast<int32_t>(m_loaded.size());
}

void TRessourceList::LoadFromNode(const TQsmRegNode& node) {
  // A few resources go straight to their places.
  constexpr int32_t kLoadAtOnce = 64;
  std::unique_ptr<TRessourceListLoad> load;
  if (node.ChildCount() >= kLoadAtOnce) load = std::make_unique<TRessourceListLoad>(*this, node.ChildCount());
  ForEachChildNode(node, [this](const TQsmRegNode& child) {
    TRessource* resource = CreateFromNode(child);
    if (resource != nullptr && !Add(resource)) resource->Release();
  });
}

void TRessourceList::BeginLoad(int32_t expected) {
  TRessourceListLock lock(*this);
  if (m_loadDepth++ > 0) return;
  auto index = std::make_unique<TLoadIndex>(m_globalMode);
  const size_t held = static_cast<size_t>(m_globalIndex.Count());
  const size_t coming = static_cast<size_t>(std::max(expected, int32_t{0}));
  index->Reserve(held + coming);
  m_loaded.reserve(coming);
  // In index order: the first of equal keys is the one a bisection finds.
  if (m_globalMode) {
    for (int32_t i = 0; i < m_globalIndex.Count(); ++i)
      TLoadIndex::Count(index->ByGlobalID, m_globalIndex.Get(i)->GetGlobalID(), m_globalIndex.Get(i));
    for (int32_t i = 0; i < m_nameIndex.Count(); ++i)
      TLoadIndex::Count(index->ByName, FoldedRegName(m_nameIndex.Get(i)->GetName()), m_nameIndex.Get(i));
  } else {
    for (int32_t i = 0; i < m_localIndex.Count(); ++i)
      TLoadIndex::Count(index->ByLocalID, LocalKeyOf(m_localIndex.Get(i)), m_localIndex.Get(i));
  }
  m_loadIndex = std::move(index);
}

void TRessourceList::EndLoad() {
  TRessourceListLock lock(*this);
  if (m_loadDepth == 0 || --m_loadDepth > 0) return;
  SortInLoaded();
  m_loadIndex.reset();
}

void TRessourceList::SortInLoaded() {
  if (m_loaded.empty()) return;
  const size_t count = m_loaded.size();
  std::vector<TRessource*> batch(count);
  // Each index's order from keys taken once (the names folded, so that they
  // compare as bytes); the arrival number keeps equal keys in turn.
  auto sortIn = [&](TRessourceIndex& index, auto keyOf) {
    std::vector<std::pair<decltype(keyOf(size_t{0})), size_t>> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) keys.emplace_back(keyOf(i), i);
    if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < count; ++i) batch[i] = m_loaded[keys[i].second];
    if (index.AddAllSorted(batch.data(), static_cast<int32_t>(count))) return;
    for (TRessource* resource : batch) {
      if (index.Add(resource) < 0) resource->Release();
    }
  };
  sortIn(m_localIndex,
         [this](size_t i) { return std::make_pair(m_loaded[i]->GetOwnerID(), m_loaded[i]->GetLocalID()); });
  sortIn(m_globalIndex, [this](size_t i) { return m_loaded[i]->GetGlobalID(); });
  std::vector<std::string> names(count);
  for (size_t i = 0; i < count; ++i) names[i] = FoldedRegName(m_loaded[i]->GetName());
  sortIn(m_nameIndex, [&names](size_t i) { return std::string_view(names[i]); });
  m_loaded.clear();
}

void TRessourceList::SaveNumbered(TQsmRegNode& node) {
  TRessourceListLock lock(*this);
  SortInLoaded();
  const int32_t count = m_globalIndex.Count();
  for (int32_t i = 1; i <= count; ++i) {
    TQsmRegNode* child = NumberedChild(node, i);
    if (child != nullptr) m_nameIndex.Get(i - 1)->Save(*child);
  }
}

void TRessourceList::SaveByName(TQsmRegNode& node) {
  TRessourceListLock lock(*this);
  SortInLoaded();
  for (int32_t i = 0; i < m_nameIndex.Count(); ++i) {
    TRessource* resource = m_nameIndex.Get(i);
    TQsmRegNode* child = node.OpenKey(resource->GetName(), true);
    if (child != nullptr) resource->Save(*child);
  }
}

void TRessourceList::ResolveAll(TSetupRessources& setup) {
  TRessourceListLock lock(*this);
  SortInLoaded();
  for (int32_t i = 0; i < m_globalIndex.Count(); ++i) m_globalIndex.Get(i)->ResolveReferences(setup);
}

void TRessourceList::ReleaseAll() {
  TRessourceListLock lock(*this);
  SortInLoaded();
  for (int32_t i = 0; i < m_globalIndex.Count(); ++i) m_globalIndex.Get(i)->ReleaseReferences();
}

void TRessourceList::ReinitializeAll() {
  TRessourceListLock lock(*this);
  SortInLoaded();
  for (int32_t i = 0; i < m_globalIndex.Count(); ++i) m_globalIndex.Get(i)->ReinitializeRuntimeState();
}

void TRessourceList::TakeOverRuntimeState(TRessourceList& previous) {
  if (&previous == this) return;
  // Two lists of one kind: taken together (lock_order.h).
  std::scoped_lock both(*this, previous);
  SortInLoaded();
  previous.SortInLoaded();
  int32_t i = 0;
  int32_t j = 0;
  while (i < m_globalIndex.Count() && j < previous.m_globalIndex.Count()) {
    TRessource* current = m_globalIndex.Get(i);
    TRessource* old = previous.m_globalIndex.Get(j);
    if (current->GetGlobalID() < old->GetGlobalID()) {
      ++i;
    } else if (old->GetGlobalID() < current->GetGlobalID()) {
      ++j;
    } else {
      if (current->GetOwnerID() == old->GetOwnerID()) current->TakeOverRuntimeState(*old);
      ++i;
      ++j;
    }
  }
}

TRessourceList* GlobalListOf(TSetupRessources* setup, TRessourceKind kind) {
  if (setup == nullptr) return nullptr;
  switch (kind) {
    case TRessourceKind::VideoInput:
      return &setup->VideoInputs();
    case TRessourceKind::VideoOutput:
      return &setup->VideoOutputs();
    case TRessourceKind::InputContact:
      return &setup->InputContacts();
    case TRessourceKind::OutputContact:
      return &setup->OutputContacts();
    case TRessourceKind::Illuminator:
      return &setup->Illuminators();
    default:
      return nullptr;
  }
}

// --- link lists ---

bool TLocalRessourceLinkList::Less(const TRessourceLink* a, const TRessourceLink* b) const {
  return a->GetLocalID() < b->GetLocalID();
}

bool TLocalRessourceLinkList::AddLink(TRessourceLink* link) {
  if (link == nullptr) return false;
  CAutoLock<TLocalRessourceLinkList> lock(*this);
  if (FindByLocalID(link->GetLocalID()) != nullptr) return false;
  return Add(link) >= 0;
}

TRessourceLink* TLocalRessourceLinkList::FindByLocalID(int32_t localId) {
  CAutoLock<TLocalRessourceLinkList> lock(*this);
  int32_t lo = 0;
  int32_t hi = Count();
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (Get(mid)->GetLocalID() < localId)
      lo = mid + 1;
    else
      hi = mid;
  }
  TRessourceLink* link = Get(lo);
  return link != nullptr && link->GetLocalID() == localId ? link : nullptr;
}

void TLocalRessourceLinkList::LoadFromNode(const TQsmRegNode& node) {
  ForEachChildNode(node, [this](const TQsmRegNode& child) {
    TRessourceLink* link = CreateFromNode(child);
    if (link != nullptr && !AddLink(link)) link->Release();
  });
}

void TLocalRessourceLinkList::SaveNumbered(TQsmRegNode& node) {
  CAutoLock<TLocalRessourceLinkList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    TQsmRegNode* child = NumberedChild(node, i + 1);
    if (child != nullptr) Get(i)->Save(*child);
  }
}

void TLocalRessourceLinkList::ResolveAll() {
  CAutoLock<TLocalRessourceLinkList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) Get(i)->ResolveReferences();
}

void TLocalRessourceLinkList::ReleaseAll() {
  CAutoLock<TLocalRessourceLinkList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) Get(i)->ReleaseReferences();
}

TRessourceLink* TVideoSensorList::CreateFromNode(const TQsmRegNode& node) {
  return TVideoSensor::CreateFromNode(Owner(), node);
}
TRessourceLink* TVideoInputLinkList::CreateFromNode(const TQsmRegNode& node) {
  return TVideoInputLink::CreateFromNode(Owner(), node);
}
TRessourceLink* TVideoOutputLinkList::CreateFromNode(const TQsmRegNode& node) {
  return TVideoOutputLink::CreateFromNode(Owner(), node);
}
