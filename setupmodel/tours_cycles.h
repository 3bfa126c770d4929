// Camera tours (a PTZ camera through stored positions) and monitor cycles
// (cameras in turn on a monitor), and the camera and monitor lists that alarms
// and monitor groups embed.
#pragma once

#include <cstdint>
#include <string>

#include "base/ptr_vector.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"

class TVideoInput;
class TVideoOutput;

class CCameraPositionEntry : public CReferenceObject {
 public:
  CCameraPositionEntry(int32_t position, bool enabled) : m_position(position), m_enabled(enabled) {}
  // A 16-bit stored position number, 0 to 65535.
  int32_t GetPosition() const { return m_position; }
  bool IsEnabled() const { return m_enabled; }

 private:
  int32_t m_position;
  bool m_enabled;
};

// Holds the video input alive (one reference) for its own lifetime.
class CCameraListEntry : public CReferenceObject {
 public:
  CCameraListEntry(TVideoInput* input, bool enabled);
  ~CCameraListEntry() override;
  TVideoInput* GetVideoInput() const { return m_input; }
  bool IsEnabled() const { return m_enabled; }

 private:
  TVideoInput* m_input;
  bool m_enabled;
};

class CMonitorEntry : public CReferenceObject {
 public:
  CMonitorEntry(TVideoOutput* output, bool enabled);
  ~CMonitorEntry() override;
  TVideoOutput* GetVideoOutput() const { return m_output; }
  bool IsEnabled() const { return m_enabled; }

 private:
  TVideoOutput* m_output;
  bool m_enabled;
};

class TPositionList : public CTRefPtrVector<CCameraPositionEntry, 16, 16> {
 public:
  // Appends under the lock; the list takes the caller's reference.
  void AddEntry(CCameraPositionEntry* entry);
};

class TCameraList : public CTRefPtrVector<CCameraListEntry, 16, 16> {
 public:
  // Reads "VideoInputID" and "Enabled" of the children "1", "2", ...; a child
  // missing either, or naming no camera of the setup, is skipped.
  void LoadFromNode(const TQsmRegNode& node, TSetupRessources& setup);
  // Writes the entries as "1", "2", ... with the inputs' current global ids.
  void SaveNumbered(TQsmRegNode& node);
  void AddEntry(CCameraListEntry* entry);
};

class TMonitorList : public CTRefPtrVector<CMonitorEntry, 16, 16> {
 public:
  // Reads "VideoOutputID" and "Enabled" of the children "1", "2", ...; an output
  // that is missing or already taken by a monitor group is skipped, a taken one
  // is marked.
  void LoadFromNode(const TQsmRegNode& node, TSetupRessources& setup);
  void SaveNumbered(TQsmRegNode& node);
  // Refuses an entry whose output's global id is in the list already (the
  // caller keeps its reference then).
  bool AddUnique(CMonitorEntry* entry);
  CMonitorEntry* FindByGlobalID(int32_t id);
};

class CCameraTour : public TRessource {
 public:
  // The tour id is both local and global id.
  CCameraTour(TRessourceOwner* owner, int32_t tourId, std::string name, std::string description, bool enabled,
              int32_t waitingTime);

  static CCameraTour* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  int32_t GetWaitingTime() const { return m_waitingTime; }
  void SetWaitingTime(int32_t waitingTime) { m_waitingTime = waitingTime; }
  TPositionList& Positions() { return m_positions; }

 private:
  int32_t m_waitingTime;
  mutable TPositionList m_positions;
};

class CMonitorCycle : public TRessource {
 public:
  CMonitorCycle(TRessourceOwner* owner, int32_t cycleId, std::string name, std::string description, bool enabled,
                int32_t cycleTime);

  // Reads the camera list only when a setup is given.
  static CMonitorCycle* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  int32_t GetCycleTime() const { return m_cycleTime; }
  void SetCycleTime(int32_t cycleTime) { m_cycleTime = cycleTime; }
  TCameraList& Cameras() { return m_cameras; }

 private:
  int32_t m_cycleTime;
  mutable TCameraList m_cameras;
};

class CCameraTourList : public TRessourceListOf<CCameraTour> {
 public:
  CCameraTourList(TRessourceOwner* context, TSetupRessources* setup)
      : TRessourceListOf(context, setup, true, nullptr) {}
};
class CMonitorCycleList : public TRessourceListOf<CMonitorCycle> {
 public:
  CMonitorCycleList(TRessourceOwner* context, TSetupRessources* setup)
      : TRessourceListOf(context, setup, true, nullptr) {}
};
