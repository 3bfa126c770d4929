// Events: configured situations started and stopped by actions that match their
// templates, firing actions when they start and stop, active only in the time
// ranges they live in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/ptr_vector.h"
#include "setupmodel/match_templates.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"

// The time range ids an event lives in, in insertion order; owns the values.
class CTaviUsedTimeRangeList : public CTPtrVector<int64_t, 16, 16> {
 public:
  // Appends every int64 value of the node in stored order; other entries are skipped.
  void LoadFromNode(const TQsmRegNode& node);
  // Writes the ids as int64 values "1", "2", ...
  void SaveNumbered(TQsmRegNode& node);
  bool Contains(int64_t id);
  void AddID(int64_t id);
};

class CTaviEvent : public TRessource {
 public:
  // The event id is both local and global id.
  CTaviEvent(TRessourceOwner* owner, int32_t eventId, std::string name, std::string description, bool enabled,
             const TRessourceFactory& factory);

  static CTaviEvent* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  TMatchTemplateList& StartBy() const { return *m_startBy; }
  TMatchTemplateList& StopBy() const { return *m_stopBy; }
  TMatchTemplateList& OnStart() const { return *m_onStart; }
  TMatchTemplateList& OnStop() const { return *m_onStop; }
  CTaviUsedTimeRangeList& LivesIn() const { return m_livesIn; }

  // fn(node name, list) for the template lists in their stored order.
  template <typename Fn>
  void ForEachTemplateList(Fn fn) const {
    fn("StartBy", *m_startBy);
    fn("StopBy", *m_stopBy);
    fn("OnStart", *m_onStart);
    fn("OnStop", *m_onStop);
  }

  bool AutoStopOnLeave = true;
  bool Retriggerable = false;
  bool RepeateActions = true;
  bool AdjustStartTime = false;
  bool AdjustAutoStopTime = false;
  bool StopBefore = false;
  bool AutoStopAfter = false;
  int32_t AutoStopTime = 0;

 private:
  std::unique_ptr<TMatchTemplateList> m_startBy;
  std::unique_ptr<TMatchTemplateList> m_stopBy;
  std::unique_ptr<TMatchTemplateList> m_onStart;
  std::unique_ptr<TMatchTemplateList> m_onStop;
  mutable CTaviUsedTimeRangeList m_livesIn;
};

class CTaviEventList : public TRessourceListOf<CTaviEvent> {
 public:
  CTaviEventList(TRessourceOwner* context, TSetupRessources* setup) : TRessourceListOf(context, setup, true, nullptr) {}
};
