#include "setupmodel/resource_list.h"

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

}  // namespace

TRessourceList::TRessourceList(TRessourceOwner* context, TSetupRessources* setup, bool globalMode,
                               TRessourceList* parent)
    : m_context(context), m_setup(setup), m_globalMode(globalMode), m_parent(parent) {}

TRessourceList::~TRessourceList() {
  TRessourceListLock lock(*this);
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

bool TRessourceList::Insert(TRessource* resource) {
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
  int released = 0;
  if (m_localIndex.Remove(resource)) ++released;
  if (m_globalIndex.Remove(resource)) ++released;
  if (m_nameIndex.Remove(resource)) ++released;
  while (released-- > 0) resource->Release();
}

TRessource* TRessourceList::FindByGlobalID(int32_t id) {
  return BisectIndex(m_globalIndex, [id](const TRessource* r) { return Sign(r->GetGlobalID(), id); });
}

TRessource* TRessourceList::FindByLocalID(int64_t ownerId, int32_t localId) {
  if (ownerId == 0) {
    // The index is sorted by owner first: without an owner only a scan finds
    // the first resource with that local id.
    CAutoLock<TRessourceIndex> lock(m_localIndex);
    for (int32_t i = 0; i < m_localIndex.Count(); ++i) {
      if (m_localIndex.Get(i)->GetLocalID() == localId) return m_localIndex.Get(i);
    }
    return nullptr;
  }
  return BisectIndex(m_localIndex, [ownerId, localId](const TRessource* r) {
    const int owner = Sign(r->GetOwnerID(), ownerId);
    return owner != 0 ? owner : Sign(r->GetLocalID(), localId);
  });
}

TRessource* TRessourceList::FindByName(std::string_view name) {
  return BisectIndex(m_nameIndex, [name](const TRessource* r) { return CompareRegNames(r->GetName(), name); });
}

int32_t TRessourceList::IndexOfGlobalID(int32_t id) {
  CAutoLock<TRessourceIndex> lock(m_globalIndex);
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
  return IterationIndex().Count() > 0 ? 0 : -1;
}

int32_t TRessourceList::Next(int32_t i) {
  TRessourceListLock lock(*this);
  return i >= 0 && i + 1 < IterationIndex().Count() ? i + 1 : -1;
}

TRessource* TRessourceList::At(int32_t i) {
  TRessourceListLock lock(*this);
  return IterationIndex().Get(i);
}

int32_t TRessourceList::Count() {
  TRessourceListLock lock(*this);
  return m_globalIndex.Count();
}

void TRessourceList::LoadFromNode(const TQsmRegNode& node) {
  ForEachChildNode(node, [this](const TQsmRegNode& child) {
    TRessource* resource = CreateFromNode(child);
    if (resource != nullptr && !Add(resource)) resource->Release();
  });
}

void TRessourceList::SaveNumbered(TQsmRegNode& node) {
  TRessourceListLock lock(*this);
  const int32_t count = m_globalIndex.Count();
  for (int32_t i = 1; i <= count; ++i) {
    TQsmRegNode* child = NumberedChild(node, i);
    if (child != nullptr) m_nameIndex.Get(i - 1)->Save(*child);
  }
}

void TRessourceList::SaveByName(TQsmRegNode& node) {
  CAutoLock<TRessourceIndex> lock(m_nameIndex);
  for (int32_t i = 0; i < m_nameIndex.Count(); ++i) {
    TRessource* resource = m_nameIndex.Get(i);
    TQsmRegNode* child = node.OpenKey(resource->GetName(), true);
    if (child != nullptr) resource->Save(*child);
  }
}

void TRessourceList::ResolveAll(TSetupRessources& setup) {
  TRessourceListLock lock(*this);
  for (int32_t i = 0; i < m_globalIndex.Count(); ++i) m_globalIndex.Get(i)->ResolveReferences(setup);
}

void TRessourceList::ReleaseAll() {
  TRessourceListLock lock(*this);
  for (int32_t i = 0; i < m_globalIndex.Count(); ++i) m_globalIndex.Get(i)->ReleaseReferences();
}

void TRessourceList::ReinitializeAll() {
  TRessourceListLock lock(*this);
  for (int32_t i = 0; i < m_globalIndex.Count(); ++i) m_globalIndex.Get(i)->ReinitializeRuntimeState();
}

void TRessourceList::TakeOverRuntimeState(TRessourceList& previous) {
  if (&previous == this) return;
  TRessourceListLock lock(*this);
  TRessourceListLock lockPrevious(previous);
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
