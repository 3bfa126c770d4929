#include "setupmodel/profile_lists.h"

#include "setupmodel/numbered_list.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"

namespace {

int32_t GlobalIdOf(const TRessource* resource) { return resource != nullptr ? resource->GetGlobalID() : 0; }

// The resource that the int value `name` names in `list`; none when the value is
// missing or names nothing.
template <class List>
auto* LookUp(const TQsmRegNode& node, const char* name, List& list) {
  int32_t id = 0;
  return TSetupValueReader(node).Int(name, id) ? list.Find(id) : nullptr;
}

}  // namespace

// --- video input entries ---

CVideoInputEntry::CVideoInputEntry(TVideoInput* input) : m_input(input) { m_input->AddRef(); }

CVideoInputEntry::~CVideoInputEntry() { CVideoInputEntry::ReleaseReferences(); }

void CVideoInputEntry::ReleaseReferences() {
  if (m_released) return;
  m_released = true;
  m_input->Release();
}

int32_t CVideoInputEntry::GetGlobalID() const { return m_input->GetGlobalID(); }

void CVideoInputEntry::Save(TQsmRegNode& node) const { node.WriteInt("VideoInputID", GetGlobalID()); }

TVideoInput* CVideoInputEntry::ReadVideoInput(const TQsmRegNode& node, TSetupRessources& setup) {
  return LookUp(node, "VideoInputID", setup.VideoInputs());
}

CVideoInputEntry* CVideoInputEntry::Read(const TQsmRegNode& node, TSetupRessources& setup, bool /*withStates*/) {
  TVideoInput* input = ReadVideoInput(node, setup);
  return input != nullptr ? new CVideoInputEntry(input) : nullptr;
}

CPTZEntry::~CPTZEntry() { ReleaseAndClear(m_tour); }

void CPTZEntry::SetTour(CCameraTour* tour) { ReplaceHeld(m_tour, tour); }

void CPTZEntry::ReleaseReferences() {
  ReleaseAndClear(m_tour);
  CVideoInputEntry::ReleaseReferences();
}

void CPTZEntry::Save(TQsmRegNode& node) const {
  CVideoInputEntry::Save(node);
  node.WriteInt("State", State);
  node.WriteInt("Position", Position);
  node.WriteInt("Tour", GlobalIdOf(m_tour));
}

CPTZEntry* CPTZEntry::Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates) {
  TVideoInput* input = ReadVideoInput(node, setup);
  if (input == nullptr) return nullptr;
  auto* entry = new CPTZEntry(input);
  if (!withStates) return entry;
  TSetupValueReader r(node);
  r.Int("State", entry->State);
  switch (entry->State) {
    case 2:
      r.Int("Position", entry->Position);
      break;
    case 3:
      if (CCameraTour* tour = LookUp(node, "Tour", setup.CameraTours()))
        ReplaceHeld(entry->m_tour, tour);
      else
        entry->State = 1;
      break;
    case 4:
      break;
    default:
      entry->State = 1;
  }
  return entry;
}

void CVSEntry::Save(TQsmRegNode& node) const {
  CVideoInputEntry::Save(node);
  node.WriteInt("State", State);
}

CVSEntry* CVSEntry::Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates) {
  TVideoInput* input = ReadVideoInput(node, setup);
  if (input == nullptr) return nullptr;
  auto* entry = new CVSEntry(input);
  if (withStates) TSetupValueReader(node).Int("State", entry->State);
  return entry;
}

// --- video output entries ---

CVideoOutputEntry::CVideoOutputEntry(TVideoOutput* output, bool noState) : m_output(output), m_noState(noState) {
  m_output->AddRef();
}

CVideoOutputEntry::~CVideoOutputEntry() { CVideoOutputEntry::ReleaseReferences(); }

void CVideoOutputEntry::SetStateCamera(TVideoInput* camera) { ReplaceHeld(m_stateCamera, camera); }
void CVideoOutputEntry::SetStateAACamera(TVideoInput* camera) { ReplaceHeld(m_stateAACamera, camera); }
void CVideoOutputEntry::SetStateCycle(CMonitorCycle* cycle) { ReplaceHeld(m_stateCycle, cycle); }
void CVideoOutputEntry::SetStateAACycle(CMonitorCycle* cycle) { ReplaceHeld(m_stateAACycle, cycle); }

void CVideoOutputEntry::ReleaseReferences() {
  if (m_released) return;
  m_released = true;
  ReleaseAndClear(m_stateCamera);
  ReleaseAndClear(m_stateAACamera);
  ReleaseAndClear(m_stateCycle);
  ReleaseAndClear(m_stateAACycle);
  m_output->Release();
}

int32_t CVideoOutputEntry::GetGlobalID() const { return m_output->GetGlobalID(); }

void CVideoOutputEntry::Save(TQsmRegNode& node) const {
  node.WriteInt("VideoOutputID", GetGlobalID());
  if (m_noState) return;
  node.WriteInt("State", State);
  node.WriteInt("StateCamera", GlobalIdOf(m_stateCamera));
  node.WriteInt("StateCycle", GlobalIdOf(m_stateCycle));
  node.WriteInt("StateAA", StateAA);
  node.WriteInt("StateAACamera", GlobalIdOf(m_stateAACamera));
  node.WriteInt("StateAACycle", GlobalIdOf(m_stateAACycle));
}

namespace {

// Applies a monitor state that names a camera (3) or a cycle (4): the state
// stays when the named object exists, else it falls back to 1.
void ReadOutputState(const TQsmRegNode& node, TSetupRessources& setup, int32_t& state, const char* cameraName,
                     TVideoInput*& camera, const char* cycleName, CMonitorCycle*& cycle) {
  if (state == 3) {
    if (TVideoInput* input = LookUp(node, cameraName, setup.VideoInputs()))
      ReplaceHeld(camera, input);
    else
      state = 1;
  } else if (state == 4) {
    if (CMonitorCycle* found = LookUp(node, cycleName, setup.MonitorCycles()))
      ReplaceHeld(cycle, found);
    else
      state = 1;
  }
}

}  // namespace

CVideoOutputEntry* CVideoOutputEntry::Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates) {
  TVideoOutput* output = LookUp(node, "VideoOutputID", setup.VideoOutputs());
  if (output == nullptr) return nullptr;
  auto* entry = new CVideoOutputEntry(output, !withStates);
  if (!withStates) return entry;
  TSetupValueReader r(node);
  if (r.Int("State", entry->State)) {
    if (entry->State < 2 || entry->State > 4) entry->State = 1;
    ReadOutputState(node, setup, entry->State, "StateCamera", entry->m_stateCamera, "StateCycle", entry->m_stateCycle);
  }
  if (r.Int("StateAA", entry->StateAA)) {
    if (entry->StateAA < 2 || entry->StateAA > 5) entry->StateAA = 1;
    ReadOutputState(node, setup, entry->StateAA, "StateAACamera", entry->m_stateAACamera, "StateAACycle",
                    entry->m_stateAACycle);
  }
  return entry;
}

// --- output contact entries ---

COutputContactEntry::COutputContactEntry(TOutputContact* contact, bool noState)
    : m_contact(contact), m_noState(noState) {
  m_contact->AddRef();
}

COutputContactEntry::~COutputContactEntry() { COutputContactEntry::ReleaseReferences(); }

void COutputContactEntry::ReleaseReferences() {
  if (m_released) return;
  m_released = true;
  m_contact->Release();
}

int32_t COutputContactEntry::GetGlobalID() const { return m_contact->GetGlobalID(); }

void COutputContactEntry::Save(TQsmRegNode& node) const {
  node.WriteInt("OutputContactID", GetGlobalID());
  if (!m_noState) node.WriteInt("State", State);
}

COutputContactEntry* COutputContactEntry::Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates) {
  TOutputContact* contact = LookUp(node, "OutputContactID", setup.OutputContacts());
  if (contact == nullptr) return nullptr;
  auto* entry = new COutputContactEntry(contact, !withStates);
  if (withStates) TSetupValueReader(node).Int("State", entry->State);
  return entry;
}

// --- lists ---

template <class Entry>
bool TProfileList<Entry>::AddEntry(Entry* entry) {
  CAutoLock<TProfileList> lock(*this);
  if (Contains(entry->GetGlobalID())) return false;
  return this->Add(entry) >= 0;
}

template <class Entry>
bool TProfileList<Entry>::Contains(int32_t globalId) {
  CAutoLock<TProfileList> lock(*this);
  for (int32_t i = 0; i < this->Count(); ++i) {
    if (this->Get(i)->GetGlobalID() == globalId) return true;
  }
  return false;
}

template <class Entry>
void TProfileList<Entry>::LoadFromNode(const TQsmRegNode& node, TSetupRessources& setup) {
  CAutoLock<TProfileList> lock(*this);
  if (m_storesFlags) {
    TSetupValueReader r(node);
    r.Bool("Enabled", Enabled);
    r.Bool("Allowed", Allowed);
  }
  ForEachNumberedChild(node, [&](const TQsmRegNode& child) {
    Entry* entry = Entry::Read(child, setup, !m_storesFlags);
    if (entry != nullptr && !AddEntry(entry)) delete entry;
  });
}

template <class Entry>
void TProfileList<Entry>::Save(TQsmRegNode& node) {
  if (m_storesFlags) {
    node.WriteBool("Enabled", Enabled);
    node.WriteBool("Allowed", Allowed);
  }
  CAutoLock<TProfileList> lock(*this);
  for (int32_t i = 0; i < this->Count(); ++i) {
    TQsmRegNode* child = NumberedChild(node, i + 1);
    if (child == nullptr) return;
    this->Get(i)->Save(*child);
  }
}

template class TProfileList<CVideoInputEntry>;
template class TProfileList<CPTZEntry>;
template class TProfileList<CVSEntry>;
template class TProfileList<CVideoOutputEntry>;
template class TProfileList<COutputContactEntry>;
