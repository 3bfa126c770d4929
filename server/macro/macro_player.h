// The macro player: timed sequences of actions from the file
// "qmakroplayer.ini". A macro starts when a carried-out action matches its
// start trigger; its steps are then posted to the dispatcher at their times
// after the start, until its last step or a match of its stop trigger.
//
// File: one section per macro with "Name" (default: the section's name),
// "StartBy" and "StopBy" (actions in text form), "Retrigger" (non-zero: true)
// and "Action1", "Action2", ... ("<ms>;<action text>", read up to the first
// missing or empty number).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "compat/event.h"
#include "server/match/match_ref.h"

struct QMakroPlayerAction {
  uint32_t Time = 0;  // ms after the macro's start
  TMatchRef Action;
};

struct QMakroPlayerTrace {
  std::string Name;
  std::vector<QMakroPlayerAction> Steps;  // by Time, file order for equal times
  int64_t StartTime = 0;                  // counter at the start; 0: idle
  int32_t NextStep = 0;
  TMatchRef StartBy;
  TMatchRef StopBy;
  bool Retrigger = false;

  void Start();
  void Stop() {
    StartTime = 0;
    NextStep = 0;
  }
  void Reset() {
    Steps.clear();
    Stop();
    StartBy = TMatchRef();
    StopBy = TMatchRef();
  }
  bool IsRunning() const { return StartTime != 0; }
};

// The step in value ("<ms>;<action text>"); false without ';'.
bool ParseMacroStep(const std::string& value, QMakroPlayerAction& step);

class QMakroPlayer {
 public:
  // The template of the action in text form, with every parameter fixed; none
  // for any other text.
  static TMatchRef TemplateFromText(const std::string& text);

  // Reads the macro file of the data folder; without it every macro goes.
  void Reload();
  void Load(const std::string& path);
  void Clear();
  // Starts and stops macros whose triggers match the carried-out action.
  void CheckTriggers(TaviAPI_Namespace::CAction* action);
  // Posts the due steps of the running macros through post (which takes over
  // the action) and stops the macros that played their last step.
  void PlayDue(const std::function<void(TaviAPI_Namespace::CAction*)>& post);
  // Milliseconds until the next step of a running macro is due (0: now), -1
  // when none runs.
  int32_t MsToNextStep() const;
  // Set whenever a macro starts, so the player's thread plays its first steps on time.
  compat::Event& StartedEvent() { return m_started; }

  int32_t Count() const;
  // A copy of the macro of that name; false when there is none.
  bool Find(const std::string& name, QMakroPlayerTrace& trace) const;

 private:
  mutable std::mutex m_lock;
  std::map<std::string, QMakroPlayerTrace> m_macros;
  std::atomic<int32_t> m_count{0};  // m_macros' size, set under the lock, read without it
  compat::Event m_started{compat::EventReset::kAuto};
};

// The process's macro player.
QMakroPlayer& MakroPlayer();

// The file name in the data folder.
constexpr const char* kMacroFileName = "qmakroplayer.ini";
