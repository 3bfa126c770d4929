#include "platform/dbi/server/connect_thread.h"

#include "compat/event.h"
#include "framework/base/debug_out.h"
#include "platform/dbi/server/plx_server.h"

using Zantor::ScopedLock;

void DBIErrorOut(const std::string& text) {
  Zantor::DebugOut line("PlxDBI", Zantor::kDebugOutError);
  line << text << "\r\n";
}

void TCustomConnectThread::Start(TPlxServer* owner, uintptr_t calling_module) {
  WaitFor(static_cast<uint32_t>(compat::kInfinite));
  ScopedLock guard(lock_);
  owner_ = owner;
  calling_module_.store(calling_module);
  Thread::Start();
}

void TCustomConnectThread::Stop(int32_t timeout_ms) {
  if (GetCurrentThread().Get() == this) return;
  if (!WaitFor(static_cast<uint32_t>(timeout_ms))) return;
  ScopedLock guard(lock_);
  progress_max_ = 0;
  progress_position_ = 0;
  result_.exchange(kConnectIdle);
}

void TCustomConnectThread::SetProgressMax(uint64_t maximum) {
  ScopedLock guard(lock_);
  progress_max_ = maximum;
  progress_position_ = 0;
}

void TCustomConnectThread::SetProgressPosition(uint64_t position) {
  ScopedLock guard(lock_);
  progress_position_ = position < progress_max_ ? position : progress_max_;
}

void TCustomConnectThread::SetProgressComplete() {
  ScopedLock guard(lock_);
  progress_position_ = progress_max_;
}

double TCustomConnectThread::GetProgressPercent() {
  ScopedLock guard(lock_);
  if (progress_max_ < 1) return 0.0;
  return double(progress_position_) / double(progress_max_) * 100.0;
}

void TCustomConnectThread::OnStateChange(int32_t state) {
  ScopedLock guard(lock_);
  if (state == 0) {
    SetProgressMax(0);
    result_.exchange(kConnectRunning);
  } else if (state == 1) {
    Abort();
    result_.exchange(kConnectCancelled);
  }
}

Zantor::ReferencePointer<TPlxServer> TCustomConnectThread::Owner() {
  ScopedLock guard(lock_);
  return owner_;
}

void TCustomConnectThread::ThreadMain() {
  struct ReleaseOwner {
    TCustomConnectThread& thread;
    ~ReleaseOwner() {
      Zantor::ReferencePointer<TPlxServer> owner;
      {
        ScopedLock guard(thread.lock_);
        owner.MoveAssign(thread.owner_);
      }
    }
  } release{*this};
  Execute();
}
