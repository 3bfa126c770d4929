// QMakroPlayerThread: every 50 ms, and whenever a step falls due or a macro
// starts, posts the due steps of the running macros through its action callback.
#pragma once

#include <functional>

#include "base/thread.h"

namespace TaviAPI_Namespace {
class CAction;
}

class QMakroPlayer;

class QMakroPlayerThread : public CThread {
 public:
  static constexpr int kPassMs = 50;
  using Callback = std::function<void(TaviAPI_Namespace::CAction*)>;

  QMakroPlayerThread(QMakroPlayer& player, Callback callback)
      : CThread(true), m_player(player), m_callback(std::move(callback)) {}
  const char* GetTypeName() const override { return "QMakroPlayerThread"; }

 protected:
  void Execute() override;

 private:
  QMakroPlayer& m_player;
  Callback m_callback;
};
