// The resource lists of right and state profiles: sorted by the global id of the
// resource each entry points to, at most one entry per resource, owning their
// entries. Each entry holds a counted reference on its resource and on the
// objects its states name, released once.
#pragma once

#include <cstdint>

#include "base/sorted_ptr_vector.h"
#include "setupmodel/registry.h"

class CCameraTour;
class CMonitorCycle;
class TOutputContact;
class TSetupRessources;
class TVideoInput;
class TVideoOutput;

class CVideoInputEntry {
 public:
  // Adds a reference to the input.
  explicit CVideoInputEntry(TVideoInput* input);
  virtual ~CVideoInputEntry();
  CVideoInputEntry(const CVideoInputEntry&) = delete;
  CVideoInputEntry& operator=(const CVideoInputEntry&) = delete;

  // Releases the input (once).
  virtual void ReleaseReferences();
  virtual void Save(TQsmRegNode& node) const;

  // An entry of a right-profile list: "VideoInputID" naming a camera of the setup.
  static CVideoInputEntry* Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates);

  TVideoInput* GetVideoInput() const { return m_input; }
  int32_t GetGlobalID() const;

 protected:
  // The camera that "VideoInputID" names; none when missing or unknown.
  static TVideoInput* ReadVideoInput(const TQsmRegNode& node, TSetupRessources& setup);

 private:
  bool m_released = false;
  TVideoInput* m_input;
};

// A PTZ head of a state profile. States: 1 unchanged, 2 position, 3 tour, 4 auto pan.
class CPTZEntry : public CVideoInputEntry {
 public:
  explicit CPTZEntry(TVideoInput* input) : CVideoInputEntry(input) {}
  ~CPTZEntry() override;
  void ReleaseReferences() override;
  void Save(TQsmRegNode& node) const override;
  static CPTZEntry* Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates);

  int32_t State = 1;
  int32_t Position = 0;
  CCameraTour* GetTour() const { return m_tour; }
  // The entry holds a reference on the tour; none clears it.
  void SetTour(CCameraTour* tour);

 private:
  CCameraTour* m_tour = nullptr;
};

// A video sensor of a state profile. States: 1 unchanged, 2 armed, 3 disarmed
// (other values are kept as read).
class CVSEntry : public CVideoInputEntry {
 public:
  explicit CVSEntry(TVideoInput* input) : CVideoInputEntry(input) {}
  void Save(TQsmRegNode& node) const override;
  static CVSEntry* Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates);

  int32_t State = 0;
};

// A monitor. States: 1 unchanged, 2 dark, 3 camera, 4 cycle; after an alarm also
// 5 pre alarm. In a right profile (no-state mode) only the monitor is stored.
class CVideoOutputEntry {
 public:
  CVideoOutputEntry(TVideoOutput* output, bool noState);
  virtual ~CVideoOutputEntry();
  CVideoOutputEntry(const CVideoOutputEntry&) = delete;
  CVideoOutputEntry& operator=(const CVideoOutputEntry&) = delete;

  virtual void ReleaseReferences();
  virtual void Save(TQsmRegNode& node) const;
  static CVideoOutputEntry* Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates);

  TVideoOutput* GetVideoOutput() const { return m_output; }
  int32_t GetGlobalID() const;

  int32_t State = 1;
  int32_t StateAA = 1;
  TVideoInput* GetStateCamera() const { return m_stateCamera; }
  TVideoInput* GetStateAACamera() const { return m_stateAACamera; }
  CMonitorCycle* GetStateCycle() const { return m_stateCycle; }
  CMonitorCycle* GetStateAACycle() const { return m_stateAACycle; }
  // The entry holds a reference on the camera or cycle; none clears it.
  void SetStateCamera(TVideoInput* camera);
  void SetStateAACamera(TVideoInput* camera);
  void SetStateCycle(CMonitorCycle* cycle);
  void SetStateAACycle(CMonitorCycle* cycle);

 private:
  bool m_released = false;
  TVideoOutput* m_output;
  bool m_noState;
  TVideoInput* m_stateCamera = nullptr;
  TVideoInput* m_stateAACamera = nullptr;
  CMonitorCycle* m_stateCycle = nullptr;
  CMonitorCycle* m_stateAACycle = nullptr;
};

// An output contact. States: 1 unchanged, 2 closed, 3 opened, 4 blinking (other
// values are kept as read).
class COutputContactEntry {
 public:
  COutputContactEntry(TOutputContact* contact, bool noState);
  virtual ~COutputContactEntry();
  COutputContactEntry(const COutputContactEntry&) = delete;
  COutputContactEntry& operator=(const COutputContactEntry&) = delete;

  virtual void ReleaseReferences();
  virtual void Save(TQsmRegNode& node) const;
  static COutputContactEntry* Read(const TQsmRegNode& node, TSetupRessources& setup, bool withStates);

  TOutputContact* GetOutputContact() const { return m_contact; }
  int32_t GetGlobalID() const;

  int32_t State = 1;

 private:
  bool m_released = false;
  TOutputContact* m_contact;
  bool m_noState;
};

// A profile list of Entry. With stores-flags (right profiles) the list reads and
// writes "Enabled" and "Allowed" and its entries carry no states.
template <class Entry>
class TProfileList : public CTSortedPtrVector<Entry, 16, 16> {
 public:
  explicit TProfileList(bool storesFlags) : m_storesFlags(storesFlags) {}

  bool Less(const Entry* a, const Entry* b) const override { return a->GetGlobalID() < b->GetGlobalID(); }

  // Inserts at the sorted place unless an entry for the same resource is there;
  // false means refused (the caller destroys the entry).
  bool AddEntry(Entry* entry);
  // Under the lock: an entry points to the resource with that global id.
  bool Contains(int32_t globalId);
  // Reads the flags (when stored) and the children "1", "2", ...
  void LoadFromNode(const TQsmRegNode& node, TSetupRessources& setup);
  void Save(TQsmRegNode& node);

  bool Enabled = true;
  bool Allowed = true;
  bool StoresFlags() const { return m_storesFlags; }

 private:
  bool m_storesFlags;
};

using CProfileVideoInputList = TProfileList<CVideoInputEntry>;
using CProfilePTZList = TProfileList<CPTZEntry>;
using CProfileVSList = TProfileList<CVSEntry>;
using CProfileVideoOutputList = TProfileList<CVideoOutputEntry>;
using CProfileOutputContactList = TProfileList<COutputContactEntry>;

extern template class TProfileList<CVideoInputEntry>;
extern template class TProfileList<CPTZEntry>;
extern template class TProfileList<CVSEntry>;
extern template class TProfileList<CVideoOutputEntry>;
extern template class TProfileList<COutputContactEntry>;
