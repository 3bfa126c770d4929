// Video inputs (cameras) and video outputs (monitors) with the lists of links
// that device interfaces attach to them.
#pragma once

#include <cstdint>
#include <string>

#include "base/ptr_vector.h"
#include "setupmodel/resource.h"

class CCameraTour;
class CMonitorCycle;
class TVideoInputLink;
class TVideoOutputLink;
class TVideoSensor;

// A locked list of attached links; it holds no references (a link counts its
// attachment on the target's owner).
template <class Link>
class TAttachedLinkList : public CTPtrVectorBase<Link, 16, 16> {
 public:
  ~TAttachedLinkList() override { TAttachedLinkList::Clear(); }
  int32_t Clear() override {
    const int32_t n = this->Count();
    this->RemoveAll();
    return n;
  }
  // Under the lock: the first link whose owner has that user id, or none.
  Link* FindLinkOfInterface(int64_t interfaceId);
  // Under the lock: takes the first link out; none when empty.
  Link* TakeFirst() {
    CAutoLock<TAttachedLinkList> lock(*this);
    return this->TakeOne();
  }
};

using TMDaskVideoInputLinkList = TAttachedLinkList<TVideoInputLink>;
using TMDaskVideoOutputLinkList = TAttachedLinkList<TVideoOutputLink>;

class TVideoInput : public TRessource {
 public:
  TVideoInput(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name, std::string description,
              bool enabled, bool pictureDetection, int32_t signalType, bool syncDetection, int32_t thresholdValue);
  ~TVideoInput() override;

  static TVideoInput* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;
  // Binds the startup tour, then the default tour; an id that names no tour
  // leaves the reference as it is.
  void ResolveReferences(TSetupRessources& setup) override;
  void ReleaseReferences() override;

  void AddLink(TVideoInputLink* link);
  void RemoveLink(TVideoInputLink* link);
  TVideoInputLink* FindLinkOfInterface(int64_t interfaceId) { return m_links.FindLinkOfInterface(interfaceId); }
  int32_t LinkCount() const { return m_links.Count(); }

  // Gives the PTZ role to the link; a link that held it before is disabled and
  // loses the role.
  void SetPTZLink(TVideoInputLink* link);
  void DropPTZLink();
  // Attaches a sensor link; a sensor attached before is disabled and detached.
  void SetSensor(TVideoSensor* sensor);
  void DropSensor();

  bool GetPTZLink(TVideoInputLink*& link) const { return (link = m_ptzLink) != nullptr; }
  bool GetSensor(TVideoSensor*& sensor) const { return (sensor = m_sensor) != nullptr; }
  bool GetDefaultTour(CCameraTour*& tour) const { return (tour = m_defaultTour) != nullptr; }
  bool GetStartupTour(CCameraTour*& tour) const { return (tour = m_startupTour) != nullptr; }

  // The input's default tour becomes tour (a reference is added); null releases it.
  void SetDefaultTour(CCameraTour* tour);
  int32_t GetDefaultTourID() const { return m_defaultTourId; }
  void SetDefaultTourID(int32_t id) { m_defaultTourId = id; }
  int32_t GetStartupTourID() const { return m_startupTourId; }
  void SetStartupTourID(int32_t id) { m_startupTourId = id; }
  bool GetReactionRescann() const { return m_reactionRescann; }
  void SetReactionRescann(bool value) { m_reactionRescann = value; }
  bool GetReactionSetup() const { return m_reactionSetup; }
  void SetReactionSetup(bool value) { m_reactionSetup = value; }
  int32_t GetStartupState() const { return m_startupState; }
  void SetStartupState(int32_t value) { m_startupState = value; }
  int32_t GetStartupPosition() const { return m_startupPosition; }
  void SetStartupPosition(int32_t value) { m_startupPosition = value; }
  bool GetPictureDetection() const { return m_pictureDetection; }
  int32_t GetThresholdValue() const { return m_thresholdValue; }
  bool GetSyncDetection() const { return m_syncDetection; }
  void SetSyncDetection(bool value) { m_syncDetection = value; }
  int32_t GetSignalType() const { return m_signalType; }

 private:
  int32_t m_defaultTourId = 0;
  int32_t m_startupTourId = 0;
  TVideoInputLink* m_ptzLink = nullptr;
  TVideoSensor* m_sensor = nullptr;
  CCameraTour* m_defaultTour = nullptr;
  CCameraTour* m_startupTour = nullptr;
  bool m_reactionRescann = true;
  bool m_reactionSetup = true;
  int32_t m_startupState = 1;
  int32_t m_startupPosition = 0;
  TMDaskVideoInputLinkList m_links;
  bool m_pictureDetection;
  int32_t m_thresholdValue;
  bool m_syncDetection;
  int32_t m_signalType;
};

class TVideoOutput : public TRessource {
 public:
  TVideoOutput(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name, std::string description,
               bool enabled);
  ~TVideoOutput() override;

  static TVideoOutput* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;
  // Binds the default and startup cycles and the startup video input.
  void ResolveReferences(TSetupRessources& setup) override;
  void ReleaseReferences() override;

  void AddLink(TVideoOutputLink* link);
  void RemoveLink(TVideoOutputLink* link);
  TVideoOutputLink* FindLinkOfInterface(int64_t interfaceId) { return m_links.FindLinkOfInterface(interfaceId); }
  int32_t LinkCount() const { return m_links.Count(); }

  bool GetDefaultCycle(CMonitorCycle*& cycle) const { return (cycle = m_defaultCycle) != nullptr; }
  bool GetStartupCycle(CMonitorCycle*& cycle) const { return (cycle = m_startupCycle) != nullptr; }
  bool GetStartupVideoInput(TVideoInput*& input) const { return (input = m_startupVideoInput) != nullptr; }

  // The output's cycle becomes cycle (a reference is added); null releases it.
  void SetDefaultCycle(CMonitorCycle* cycle);
  int32_t GetDefaultCycleID() const { return m_defaultCycleId; }
  void SetDefaultCycleID(int32_t id) { m_defaultCycleId = id; }
  int32_t GetStartupCycleID() const { return m_startupCycleId; }
  void SetStartupCycleID(int32_t id) { m_startupCycleId = id; }
  int32_t GetStartupVideoInputID() const { return m_startupVideoInputId; }
  void SetStartupVideoInputID(int32_t id) { m_startupVideoInputId = id; }
  int32_t GetStartupState() const { return m_startupState; }
  void SetStartupState(int32_t value) { m_startupState = value; }
  // Set to 1 when a monitor group takes the output; an output belongs to one
  // group at most.
  int32_t GetMonitorGroupMark() const { return m_monitorGroupMark; }
  void SetMonitorGroupMark(int32_t mark) { m_monitorGroupMark = mark; }

 private:
  int32_t m_defaultCycleId = 0;
  int32_t m_startupCycleId = 0;
  int32_t m_startupVideoInputId = 0;
  CMonitorCycle* m_defaultCycle = nullptr;
  CMonitorCycle* m_startupCycle = nullptr;
  TVideoInput* m_startupVideoInput = nullptr;
  int32_t m_startupState = 1;
  int32_t m_monitorGroupMark = 0;
  TMDaskVideoOutputLinkList m_links;
};
