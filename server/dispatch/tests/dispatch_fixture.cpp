/*
 * Drives a dispatcher on the test's own thread and collects what it sends out. The harness hands a
 * message straight to the dispatch object and then empties its queues, so results are there when
 * Handle returns. Replies land in the queue a session registers under its id, where the test takes
 * them as text, recipients or raw messages. Each of these empties the queue, so a test picks one
 * view per step.
 */
#include "dispatch_fixture.h"

#include <cstdio>

#include "server/dispatch/camera_priority.h"
#include "setupmodel/plugin_settings.h"
#include "setupmodel/user_list.h"

namespace dispatch_test {

// Messages that are neither delayed commands nor actions are left out, so the result can be
// shorter than Scheduler.
std::vector<std::string> RecordingServices::SchedulerNames() const {
  std::vector<std::string> names;
  for (CTaviMessage* message : Scheduler) {
    if (auto* delayed = dynamic_cast<CCommandDelayedExecute*>(message)) {
      names.push_back(std::to_string(delayed->GetDelay()) + ":" + delayed->GetAction()->GetName());
    } else if (auto* action = dynamic_cast<CAction*>(message)) {
      names.push_back(TextOf(action));
    }
  }
  return names;
}

TestSession::TestSession(CDispatchUser* user) : m_id(NewSessionID()), m_user(user), m_queue("test") {
  m_queue.SetWaitTimeout(100);
  GetMQList().Register(m_id, &m_queue);
  if (m_user != nullptr) m_user->AddSession(m_id);
}

// Unregistering comes before the last drain, so that no lookup by id finds the queue while it is
// emptied and destroyed.
TestSession::~TestSession() {
  if (m_user != nullptr) m_user->RemoveSession(m_id);
  GetMQList().Unregister(m_id);
  for (CTaviMessage* m : TakeMessages()) m->Release();
}

// The count is checked first, so an empty queue ends the loop without sitting out the wait
// timeout.
std::vector<CTaviMessage*> TestSession::TakeMessages() {
  std::vector<CTaviMessage*> out;
  CTaviMessage* message = nullptr;
  int64_t recipient = 0;
  while (m_queue.GetCount() > 0 && m_queue.WaitForMessage(message, recipient)) out.push_back(message);
  return out;
}

std::vector<int64_t> TestSession::TakeRecipients() {
  std::vector<int64_t> out;
  CTaviMessage* message = nullptr;
  int64_t recipient = 0;
  while (m_queue.GetCount() > 0 && m_queue.WaitForMessage(message, recipient)) {
    out.push_back(recipient);
    message->Release();
  }
  return out;
}

std::vector<std::string> TestSession::Take() {
  std::vector<std::string> out;
  for (CTaviMessage* message : TakeMessages()) {
    out.push_back(TextOf(message));
    message->Release();
  }
  return out;
}

std::vector<std::string> TestSession::TakeActivities() {
  std::vector<std::string> out;
  // Take empties the queue, so messages that are not activities are lost here.
  for (const std::string& text : Take()) {
    if (!text.empty() && text[0] == '@') out.push_back(text);
  }
  return out;
}

std::string TextOf(CTaviMessage* message) {
  char text[2048];
  int32_t error = 0;
  int32_t used = 0;
  if (!CTaviMessage::WriteText(message, text, sizeof(text), error, used)) return "<unwritable>";
  return text;
}

LogCapture::LogCapture() : m_mask(DebugOutLevelMask.load()) {
  // Pushes out text buffered earlier, which would otherwise end up in the capture.
  fflush(stdout);
  DebugOutLevelMask.store(0xFF);
  SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
  testing::internal::CaptureStdout();
}

LogCapture::~LogCapture() { Text(); }

// The first call ends the capture and restores the level mask; later calls return the same text,
// without lines logged since.
std::string LogCapture::Text() {
  if (m_open) {
    fflush(stdout);
    m_text = testing::internal::GetCapturedStdout();
    DebugOutLevelMask.store(m_mask);
    m_open = false;
  }
  return m_text;
}

// The action's reference is used up even when no template results; the caller then gets null.
CMatchAction* TemplateOf(CAction* action, int32_t delay) {
  CMatchAction* match = CreateMatchActionFromAction(*action);
  action->Release();
  if (match != nullptr) match->SetDelay(delay);
  return match;
}

void AddRule(TMappingRuleList& rules, CAction* trigger, std::vector<CMatchAction*> follows) {
  auto* rule = new TMappingRule(TemplateOf(trigger));
  for (CMatchAction* follow : follows) rule->GetActions().Add(follow);
  // The rule is filled before the lock is taken, so others never see it without its follow-ups.
  CAutoLock<TMappingRuleList> lock(rules);
  rules.Add(rule);
}

DispatcherHarness::DispatcherHarness()
    : m_thread(new CDispatchThread(Globals, Services, [this]() -> CDispatchSetup* {
        // Looked up at each fetch, so a test can set the hook after the harness is built.
        if (OnSetupFetch) OnSetupFetch();
        return &Setup;
      })) {}

DispatcherHarness::~DispatcherHarness() { m_thread->Release(); }

void DispatcherHarness::Handle(CTaviMessage* message) {
  m_thread->HandleMessage(message);
  RunQueued();
}

void DispatcherHarness::RunQueued() {
  // Also runs messages queued by the ones handled here, until none is left.
  while (m_thread->HandleOneQueued()) {
  }
}

namespace {
void PrioritySettings(bool on, const std::string& message) {
  CUserList none;
  TSpecialPrioritySettings settings;
  settings.PriorityControlEnabled = on;
  settings.MonitorMessageEnabled = on;
  settings.MonitorMessage = message;
  KameraPrioServer().ApplySettings(settings, none);
}
}  // namespace

ScopedPriorityControl::ScopedPriorityControl(DispatcherHarness& harness, const std::vector<int64_t>& users,
                                             const std::string& message) {
  TKameraPrioServer& server = KameraPrioServer();
  PrioritySettings(true, message);
  // Read after the settings were applied and then extended, so the other levels stay as they are.
  PrioControl::CameraPrioControlSettings levels = server.Control().Settings();
  for (int64_t user : users) levels.UserLevels[PrioControl::User(user)] = PrioControl::Prio(5);
  server.Control().SetSettings(levels);
  server.SetDispatcher(&harness.Thread());
}

ScopedPriorityControl::~ScopedPriorityControl() {
  // The priority server outlives the harness, so it must drop the thread first; the harness
  // therefore has to outlive this object.
  KameraPrioServer().ClearDispatcher();
  PrioritySettings(false, std::string());
}

}  // namespace dispatch_test
