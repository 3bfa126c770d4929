// State profiles: a target state for a set of resources (what each monitor
// shows, the state of each output contact, what each PTZ head does, whether each
// video sensor is armed).
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/profile_lists.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"

class CStateProfile : public TRessource {
 public:
  CStateProfile(TRessourceOwner* owner, int32_t globalId, std::string name, std::string description, bool enabled);

  static CStateProfile* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  CProfileVideoOutputList& VideoOutputs() const { return m_videoOutputs; }
  CProfileOutputContactList& OutputContacts() const { return m_outputContacts; }
  CProfilePTZList& PTZHeads() const { return m_ptzHeads; }
  CProfileVSList& VideoSensors() const { return m_videoSensors; }

  // fn(node name, list) for the four lists in their stored order.
  template <typename Fn>
  void ForEachList(Fn fn) const {
    fn("VideoOutputList", m_videoOutputs);
    fn("OutputContactList", m_outputContacts);
    fn("PanTildHeadList", m_ptzHeads);
    fn("VideoSensorList", m_videoSensors);
  }

 private:
  mutable CProfileVideoOutputList m_videoOutputs{false};
  mutable CProfileOutputContactList m_outputContacts{false};
  mutable CProfilePTZList m_ptzHeads{false};
  mutable CProfileVSList m_videoSensors{false};
};

class CStateProfileList : public TRessourceListOf<CStateProfile> {
 public:
  CStateProfileList(TRessourceOwner* context, TSetupRessources* setup)
      : TRessourceListOf(context, setup, true, nullptr) {}
};
