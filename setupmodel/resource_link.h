// Resource links: a device interface's reference, under a local number of its
// own, to a video input or output of another interface. A link attaches to its
// target when the setup resolves and counts the attachment on the target's owner.
#pragma once

#include <cstdint>

#include "base/reference_object.h"
#include "setupmodel/registry.h"
#include "setupmodel/resource_kind.h"
#include "setupmodel/resource_owner.h"

class TRessource;
class TVideoInput;
class TVideoOutput;

class TRessourceLink : public CReferenceObject {
 public:
  // Adds one reference to the owner and copies its user id.
  TRessourceLink(TRessourceOwner* owner, int32_t localId, int32_t globalId, bool enabled, TRessourceLinkKind linkKind);
  ~TRessourceLink() override;
  TRessourceLink(const TRessourceLink&) = delete;
  TRessourceLink& operator=(const TRessourceLink&) = delete;

  virtual void Save(TQsmRegNode& node) = 0;
  virtual int64_t GetOwnerID() const { return m_ownerId; }
  // Attaches the link to its target when it is enabled and not attached yet.
  virtual void ResolveReferences() = 0;
  // Copies the target's global id, detaches and releases the owner once.
  virtual void ReleaseReferences();
  virtual TRessource* GetTarget() const = 0;

  TRessourceOwner* GetOwner() const { return m_owner; }
  int32_t GetLocalID() const { return m_localId; }
  int32_t GetGlobalID() const { return m_globalId; }
  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  // The id alone; an attachment stays as it is.
  void SetGlobalID(int32_t globalId) { m_globalId = globalId; }
  TRessourceLinkKind GetLinkKind() const { return m_linkKind; }
  // New settings from an editor: a held target is let go, and the target of
  // the new global id is taken when the link is enabled.
  void Reassign(bool enabled, int32_t globalId);
  // The same for a link that may be an editor's copy: one that is not
  // attached only takes the values; an attached one is reassigned.
  void Change(bool enabled, int32_t globalId);

 protected:
  // Drops the attachment; nothing when not attached.
  virtual void Detach() = 0;
  // Takes the target's current global id.
  void CopyTargetID();
  // Writes "GlobalID" (the target's current one when attached), "LocalID", "Enabled".
  void SaveLinkBase(TQsmRegNode& node);
  // Resolving attaches only an enabled link that is not attached yet.
  bool WantsTarget() const { return GetTarget() == nullptr && m_enabled; }
  // The video input or output that the owner's setup holds under the link's
  // global id; none when the owner belongs to no setup.
  TVideoInput* LookUpVideoInput() const;
  TVideoOutput* LookUpVideoOutput() const;

 private:
  bool m_holdsOwner = true;
  TRessourceOwner* m_owner;
  int64_t m_ownerId;
  int32_t m_localId;
  int32_t m_globalId;
  bool m_enabled;
  TRessourceLinkKind m_linkKind;
};

class TVideoSensor : public TRessourceLink {
 public:
  TVideoSensor(TRessourceOwner* owner, int32_t localId, int32_t globalId, bool enabled);
  ~TVideoSensor() override;

  static TVideoSensor* CreateFromNode(TRessourceOwner* owner, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) override;
  void ResolveReferences() override;
  TRessource* GetTarget() const override;
  TVideoInput* GetVideoInput() const { return m_target; }

  // Attaches to the input, taking the input's sensor place.
  void AttachTo(TVideoInput* input);
  // Drops the attachment on both sides.
  void Unlink() { Detach(); }

  bool GetMulti() const { return m_multi; }
  void SetMulti(bool value) { m_multi = value; }
  bool GetReactionRescann() const { return m_reactionRescann; }
  void SetReactionRescann(bool value) { m_reactionRescann = value; }
  bool GetReactionSetup() const { return m_reactionSetup; }
  void SetReactionSetup(bool value) { m_reactionSetup = value; }

 protected:
  void Detach() override;

 private:
  friend class TVideoInput;
  TVideoInput* m_target = nullptr;
  bool m_multi = false;
  bool m_reactionRescann = true;
  bool m_reactionSetup = true;
};

class TVideoInputLink : public TRessourceLink {
 public:
  TVideoInputLink(TRessourceOwner* owner, int32_t localId, int32_t globalId, bool enabled, bool ptz);
  ~TVideoInputLink() override;

  static TVideoInputLink* CreateFromNode(TRessourceOwner* owner, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) override;
  void ResolveReferences() override;
  TRessource* GetTarget() const override;
  TVideoInput* GetVideoInput() const { return m_target; }

  // Attaches to the input; with the PTZ flag the link takes the input's PTZ role.
  void AttachTo(TVideoInput* input);

  bool GetPTZ() const { return m_ptz; }
  bool IsPTZLinked() const { return m_ptzLinked; }
  // Reassign and Change with the PTZ flag.
  void Reassign(bool enabled, bool ptz, int32_t globalId);
  void Change(bool enabled, bool ptz, int32_t globalId);
  // The flag alone on a link that is not attached; an attached one takes or
  // gives up the PTZ role as Reassign does.
  void SetPTZ(bool ptz) { Change(IsEnabled(), ptz, GetGlobalID()); }

 protected:
  void Detach() override;

 private:
  friend class TVideoInput;
  // The input took the role from this link: clear the flag and its reference.
  void LosePTZRole();

  TVideoInput* m_target = nullptr;
  bool m_ptzLinked = false;
  bool m_ptz;
};

class TVideoOutputLink : public TRessourceLink {
 public:
  TVideoOutputLink(TRessourceOwner* owner, int32_t localId, int32_t globalId, bool enabled);
  ~TVideoOutputLink() override;

  static TVideoOutputLink* CreateFromNode(TRessourceOwner* owner, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) override;
  void ResolveReferences() override;
  TRessource* GetTarget() const override;
  TVideoOutput* GetVideoOutput() const { return m_target; }

  void AttachTo(TVideoOutput* output);

 protected:
  void Detach() override;

 private:
  friend class TVideoOutput;
  TVideoOutput* m_target = nullptr;
};
