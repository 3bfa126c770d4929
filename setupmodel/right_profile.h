// Right profiles: which resources a user may use, with one list per kind (each
// switched off, an allowed list or a blocking list).
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/profile_lists.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"

// The kinds of the right checks.
enum class TRightKind { VideoInput, VideoOutput, OutputContact, PTZ, VideoSensor };

class CRightProfile : public TRessource {
 public:
  // The profile's global id is also its local id.
  CRightProfile(TRessourceOwner* owner, int32_t globalId, std::string name, std::string description, bool enabled);

  static CRightProfile* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  // The list that a check of that kind consults.
  CProfileVideoInputList& VideoInputs() const { return m_videoInputs; }
  CProfileVideoOutputList& VideoOutputs() const { return m_videoOutputs; }
  CProfileOutputContactList& OutputContacts() const { return m_outputContacts; }
  CProfileVideoInputList& PTZHeads() const { return m_ptzHeads; }
  CProfileVideoInputList& VideoSensors() const { return m_videoSensors; }

  // fn(node name, list) for the five lists in their stored order.
  template <typename Fn>
  void ForEachList(Fn fn) const {
    fn("VideoInputList", m_videoInputs);
    fn("VideoOutputList", m_videoOutputs);
    fn("OutputContactList", m_outputContacts);
    fn("PanTildHeadList", m_ptzHeads);
    fn("VideoSensorList", m_videoSensors);
  }

 private:
  mutable CProfileVideoInputList m_videoInputs{true};
  mutable CProfileVideoOutputList m_videoOutputs{true};
  mutable CProfileOutputContactList m_outputContacts{true};
  mutable CProfileVideoInputList m_ptzHeads{true};
  mutable CProfileVideoInputList m_videoSensors{true};
};

// The right check of a user whose active right profile is `profile` (none: no
// profile) on the resource with that global id (for video sensors the camera's).
bool RightProfileAllows(const CRightProfile* profile, TRightKind kind, int32_t globalId);

class CRightProfileList : public TRessourceListOf<CRightProfile> {
 public:
  CRightProfileList(TRessourceOwner* context, TSetupRessources* setup)
      : TRessourceListOf(context, setup, true, nullptr) {}
};
