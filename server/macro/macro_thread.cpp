#include "server/macro/macro_thread.h"

#include "compat/wait.h"
#include "server/macro/macro_player.h"

void QMakroPlayerThread::Execute() {
  while (!IsStopRequested()) {
    m_player.PlayDue(m_callback);
    // A pass every kPassMs at least; sooner when a step falls due or a macro starts.
    const int32_t next = m_player.MsToNextStep();
    compat::WaitAny({GetStopEvent(), m_player.StartedEvent()}, next >= 0 && next < kPassMs ? next : kPassMs);
  }
}
