// System timers: produce actions on a time pattern (the scheduler runs them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "setupmodel/match_templates.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"

class CSystemTimer : public TRessource {
 public:
  // The timer id is both local and global id.
  CSystemTimer(TRessourceOwner* owner, int32_t timerId, std::string name, std::string description, bool enabled);

  // Reads a "SystemTimer" child; its templates come from the sub-nodes "1" and "2".
  static CSystemTimer* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  bool OneTime = true;
  bool Aperiodic = false;
  bool FirstTick = true;
  int32_t Period = 0;
  int32_t HalfTime = 0;

  // The action fired at a tick, and the one fired at the end of a one-shot run
  // or at the half time of an aperiodic period; none when not configured.
  const TMatchTemplate* GetStartAction() const { return m_startAction.get(); }
  const TMatchTemplate* GetSecondAction() const { return m_secondAction.get(); }
  void SetStartAction(std::unique_ptr<TMatchTemplate> action) { m_startAction = std::move(action); }
  void SetSecondAction(std::unique_ptr<TMatchTemplate> action) { m_secondAction = std::move(action); }

 private:
  std::unique_ptr<TMatchTemplate> m_startAction;
  std::unique_ptr<TMatchTemplate> m_secondAction;
};

class CSystemTimerList : public TRessourceListOf<CSystemTimer> {
 public:
  CSystemTimerList(TRessourceOwner* context, TSetupRessources* setup)
      : TRessourceListOf(context, setup, true, nullptr) {}
};
