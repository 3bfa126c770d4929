/*
 * Runs the loop that turns a group's events into callbacks to its client. It waits on the stop
 * event, the new-item event, the message queue, the job event and two timers, and gives each of
 * the last five its own handler. The handlers fetch item records from the shared group core and
 * pass them to its callback object, so notifications and completions leave one after another from
 * this thread. Other threads influence it through the queued jobs and messages, the timers and
 * atomic flags. Stopping ends the loop first and then clears the callback.
 */
#include "opc/opc_group_thread.h"

#include <chrono>
#include <thread>

#include "compat/wait.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

// One flag for all group threads: a wait that keeps failing would otherwise write the same error
// ten times a second.
std::atomic<bool> g_wait_error_written{false};

void TraceGroup(const char* text) {
  if (TraceCalls()) Trace("GRP", text);
}

}  // namespace

// The early return keeps a running timer from being restarted by a repeated request. Starting from
// 0, a request of 250 is stored and arms the timer; a following 99 stores 0 and cancels it.
uint32_t TTaviOPCTimeController::Set(compat::Timer& timer, std::atomic<uint32_t>& stored, uint32_t requested) {
  if (requested == stored.load()) return requested;
  const uint32_t revised = requested >= 100 ? requested : 0;
  stored = revised;
  if (revised != 0) {
    timer.Start(revised, revised);
  } else {
    timer.Cancel();
  }
  return revised;
}

TTaviOPCGroupThread::TTaviOPCGroupThread(Zantor::ReferencePointer<TTaviOPCGroupCore> core)
    : Zantor::Thread("TTaviOPCGroupThread"), core_(std::move(core)) {
  if (TraceLifecycle()) Trace("GRP", "TTaviOPCGroup::ThreadMain() created");
}

TTaviOPCGroupThread::~TTaviOPCGroupThread() {
  if (TraceLifecycle()) Trace("GRP", "TTaviOPCGroup::ThreadMain() destroyed");
}

// Both results come from one clock reading, so the time marked on the items matches the one sent
// to the client. One millisecond is 10000 FILETIME units of 100 ns. No epoch offset is added, so
// the milliseconds are taken to count from the FILETIME epoch.
Zantor::TZantorDateTime TTaviOPCGroupThread::Now(FILETIME& time) {
  Zantor::TZantorDateTime now;
  now.SetNow();
  const uint64_t units = now.UTCMilliseconds() * 10000;
  time.dwLowDateTime = static_cast<uint32_t>(units);
  time.dwHighDateTime = static_cast<uint32_t>(units >> 32);
  return now;
}

void TTaviOPCGroupThread::ThreadMain() {
  TTaviOPCGroupCore& core = *core_;
  compat::Event& stop = StopEvent();
  // The positions are the indices used by the switch below and by the sweep from 1 to 5; a new
  // handle has to be added in all of these places. Stop stays at 0, which the switch ignores.
  const compat::Waitable handles[] = {stop,
                                      core.new_item,
                                      core.queue.Ready(),
                                      core.jobs.Event(),
                                      timers_.UpdateTimer(),
                                      timers_.KeepAliveTimer()};
  auto run = [this](int index) {
    switch (index) {
      case 1: OnNewItem(); break;
      case 2: OnNewMessage(); break;
      case 3: OnNewJob(); break;
      case 4: UpdatePass(); break;
      case 5: OnKeepAliveTimer(); break;
      default: break;
    }
  };
  TraceGroup("TTaviOPCGroup::ThreadMain() entering...");
  for (;;) {
    const int index = compat::WaitAny(handles, compat::kInfinite);
    if (index >= 0 && index < 6) {
      run(index);
    } else {
      if (!g_wait_error_written.exchange(true)) {
        TraceError("GRP", "TTaviOPCGroupThread: unexpected result on wait objects!");
      }
      // The pause keeps a permanently failing wait from using a whole processor core.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Tested after every wake-up, whichever handle caused it, so that steady traffic cannot delay
    // the end of the thread.
    if (stop.IsSet()) break;
    // Each source is polled once per round without waiting, so a busy queue cannot starve the
    // handles after it. A source may run twice in a round: with two jobs pending, the wait serves
    // the first and the sweep the second.
    for (int i = 1; i < 6; ++i) {
      if (compat::WaitAny({handles[i]}, 0) == 0) run(i);
    }
  }
  TraceGroup("TTaviOPCGroup::ThreadMain() terminate received...");
  // Done on this thread after the loop, when no handler can still be using the callback.
  core.callback.Clear();
  TraceGroup("TTaviOPCGroup::ThreadMain() leaving...");
}

// The conditions are tested before CollectChanges, so nothing is collected for a client that would
// not receive it. Transaction 0 marks a notice that answers no request.
void TTaviOPCGroupThread::UpdatePass() {
  TTaviOPCGroupCore& core = *core_;
  if (core.active.load() == 0 || enable_.load() == 0 || !core.callback.Connected()) return;
  FILETIME time;
  const Zantor::TZantorDateTime now = Now(time);
  TTaviOPCItemReadRequestList records;
  core.items.CollectChanges(now, records, false);
  if (records.empty()) return;
  TraceGroup("TTaviOPCGroupThread::OnUpdateTimer()");
  core.server->SetLastUpdateTime(time);
  core.callback.SendOnDataChanged(core.client_handle.load(), 0, time, records);
}

// Runs a pass at once instead of waiting for the timer, so new items are reported even with an
// update rate of 0.
void TTaviOPCGroupThread::OnNewItem() {
  TraceGroup("TTaviOPCGroupThread::OnNewItem()");
  UpdatePass();
}

void TTaviOPCGroupThread::ReadAllItemsFromDevice() {
  TraceGroup("TTaviOPCGroupThread::ReadAllItemsFromDevice()");
  core_->items.RefreshAll();
}

void TTaviOPCGroupThread::OnNewMessage() {
  TraceGroup("TTaviOPCGroupThread::OnNewMessage()");
  TTaviOPCGroupCore& core = *core_;
  TTaviOPCServerMatchMask key{0, 0};
  if (!core.queue.Get(key)) return;
  // The key {0, 0} concerns the whole group: all items are refreshed and the changes reported in
  // one pass.
  if (key.ResourceNumber == 0 && key.Code == 0) {
    ReadAllItemsFromDevice();
    UpdatePass();
    return;
  }
  FILETIME time{};
  Zantor::TZantorDateTime report;
  // If a condition fails, `report` keeps its default value. ApplyKey then still refreshes the item
  // values but records nothing, and the method ends at the empty list.
  if (enable_.load() != 0 && core.active.load() != 0 && core.callback.Connected() && timers_.UpdateRate() != 0) {
    report = Now(time);
  }
  TTaviOPCItemReadRequestList records;
  core.items.ApplyKey(key, records, report);
  if (records.empty()) return;
  core.server->SetLastUpdateTime(time);
  core.callback.SendOnDataChanged(core.client_handle.load(), 0, time, records);
}

// Sends every active item, changed or not. The transaction lets the client match the answer to its
// request.
void TTaviOPCGroupThread::Refresh(uint32_t transaction) {
  TTaviOPCGroupCore& core = *core_;
  if (!core.callback.Connected()) return;
  TraceGroup("TTaviOPCGroupThread::OnNewJob(REFRESH)");
  FILETIME time;
  const Zantor::TZantorDateTime now = Now(time);
  TTaviOPCItemReadRequestList records;
  core.items.CollectChanges(now, records, true);
  if (records.empty()) return;
  core.server->SetLastUpdateTime(time);
  core.callback.SendOnDataChanged(core.client_handle.load(), transaction, time, records);
}

// Takes one job per call. The job event stays set while others are pending, so the loop returns
// for them.
void TTaviOPCGroupThread::OnNewJob() {
  TTaviOPCGroupCore& core = *core_;
  std::unique_ptr<TTaviOPCJob> job = core.jobs.TakeJob();
  if (job == nullptr) return;
  const OPCHANDLE group = core.client_handle.load();
  switch (job->kind) {
    case kJobRead: {
      TraceGroup("TTaviOPCGroupThread::OnNewJob(READ)");
      FILETIME time;
      const Zantor::TZantorDateTime now = Now(time);
      TTaviOPCItemReadRequestList records(job->handles.size());
      for (size_t i = 0; i < records.size(); ++i) records[i].server_handle = job->handles[i];
      core.items.ReadItems(records, now);
      if (records.empty() || !core.callback.Connected()) break;
      core.server->SetLastUpdateTime(time);
      core.callback.SendOnReadComplete(group, job->transaction, time, records);
      break;
    }
    // No value is written here; the job only reports completion for the handles it carries.
    case kJobWrite:
      TraceGroup("TTaviOPCGroupThread::OnNewJob(WRITE)");
      core.callback.SendOnWriteComplete(group, job->transaction, job->handles);
      break;
    case kJobCancel:
      TraceGroup("TTaviOPCGroupThread::OnNewJob(CANCEL)");
      core.callback.SendOnCancelComplete(group, job->transaction);
      break;
    case kJobRefresh: Refresh(job->transaction); break;
    case kJobDeviceRefresh:
      // The reread comes first so that the refresh sends the new values.
      ReadAllItemsFromDevice();
      Refresh(job->transaction);
      break;
    case kJobUpdate:
      TraceGroup("TTaviOPCGroupThread::OnNewJob(UPDATE)");
      UpdatePass();
      break;
    default:
      if (TraceCalls()) TraceWarning("GRP", "TTaviOPCGroupThread::OnNewJob(UNKNOWN)");
      break;
  }
}

// Sends an empty item list, which tells the client that the group is alive although no data is
// delivered.
void TTaviOPCGroupThread::OnKeepAliveTimer() {
  TraceGroup("TTaviOPCGroupThread::OnKeepAliveTimer()");
  TTaviOPCGroupCore& core = *core_;
  if (core.active.load() == 0 || enable_.load() == 0) return;
  FILETIME time;
  Now(time);
  core.callback.SendOnDataChanged(core.client_handle.load(), 0, time, TTaviOPCItemReadRequestList());
}

}  // namespace opc
