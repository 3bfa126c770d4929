#include "framework/comm/answer_list.h"

#include <chrono>

#include "framework/base/text_format.h"
#include "framework/comm/statistics_text.h"

namespace Zantor {

BufferAnswer::~BufferAnswer() {
  if (record_ && list_) list_->Remove(*record_);
}

int32_t BufferAnswer::State() const {
  return record_ ? record_->State() : 0;
}

bool BufferAnswer::Wait(int timeout_ms) const {
  if (!record_) return false;
  compat::Event& event = record_->AnswerEvent();
  if (!reader_ || timeout_ms == 0 || event.IsSet()) return event.Wait(timeout_ms);
  const auto start = std::chrono::steady_clock::now();
  compat::Event* const events[] = {&event};
  reader_->Read(events, timeout_ms, false);
  if (timeout_ms == compat::kInfinite) return event.Wait(timeout_ms);
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return event.Wait(spent.count() >= timeout_ms ? 0 : timeout_ms - int(spent.count()));
}

void WaitingReaderSlot::Read(std::span<compat::Event* const> events, int timeout_ms, bool idle) {
  if (reader_.load(std::memory_order_acquire) == nullptr) return;
  std::shared_lock<std::shared_mutex> lock(lock_, std::try_to_lock);
  IWaitingReader* reader = lock.owns_lock() ? reader_.load(std::memory_order_relaxed) : nullptr;
  if (reader != nullptr) reader->ReadWhileWaiting(events, timeout_ms, idle);
}

void WaitingReaderSlot::Set(IWaitingReader* reader) {
  std::lock_guard<std::shared_mutex> lock(lock_);
  reader_.store(reader, std::memory_order_release);
}

Buffer::PtrType BufferAnswer::GetAnswerBuffer() const {
  return record_ ? record_->GetBuffer() : Buffer::PtrType();
}

AnswerList::AnswerList(const ReferencePointer<WaitingReaderSlot>& reader)
    : pool_(BufferPool::Instance()), reader_(reader) {}

void AnswerList::Add(ReferencePointer<BufferAnswer>& answer, uint64_t request_id, uint8_t command_group,
                     uint32_t command) {
  ReferencePointer<BufferAnswer> holder(new BufferAnswer(command_group, command));
  ReferencePointer<BufferHolder> record = pool_->TakeHolder();
  record->SetContentId(request_id);
  record->ExchangeState(BufferHolder::kPending);
  holder->list_ = static_cast<IAnswerBufferList*>(this);
  holder->reader_ = reader_;
  holder->record_ = record;
  {
    ScopedLock lock(lock_);
    answers_.insert_or_assign(record->ContentId(), record);
    ++inserted_;
  }
  answer = holder;
}

void AnswerList::Insert(ReferencePointer<BufferAnswer>& answer, uint64_t& request_id, uint8_t command_group,
                        uint32_t command, bool compression_active) {
  uint64_t id = NextContentId();
  if (!compression_active) id &= 0xFFFFFFFFu;
  Add(answer, id, command_group, command);
  request_id = id;
}

void AnswerList::Register(ReferencePointer<BufferAnswer>& answer, uint64_t request_id, uint8_t command_group,
                          uint32_t command) {
  Add(answer, request_id, command_group, command);
}

void AnswerList::Remove(BufferHolder& record) {
  ScopedLock lock(lock_);
  auto at = answers_.find(record.ContentId());
  // A later registration under the same identifier keeps its place.
  if (at != answers_.end() && at->second.Get() == &record) answers_.erase(at);
  ++removed_;
}

bool AnswerList::Deliver(const Buffer::PtrType& buffer, uint64_t request_id) {
  ReferencePointer<BufferHolder> record;
  {
    ScopedLock lock(lock_);
    auto at = answers_.find(request_id);
    if (at == answers_.end()) return false;
    record = at->second;
    record->SetBuffer(buffer);
    ++answered_;
  }
  // Set once the list is free again: the woken waiter removes its record at once.
  record->AnswerEvent().Set();
  return true;
}

uint32_t AnswerList::Terminate() {
  ScopedLock lock(lock_);
  terminated_ = 1;
  const auto woken = static_cast<uint32_t>(answers_.size());
  for (auto& [id, record] : answers_) {
    record->ExchangeState(BufferHolder::kTerminated);
    record->AnswerEvent().Set();
  }
  answers_.clear();
  return woken;
}

size_t AnswerList::Size() {
  ScopedLock lock(lock_);
  return answers_.size();
}

std::string AnswerList::GetStatistics() {
  ScopedLock lock(lock_);
  return StatisticsElement("answerlist",
                           {{"answerlistsize", Text::ArgumentToString(static_cast<int32_t>(answers_.size()))},
                            {"terminationflag", Text::ArgumentToString(terminated_)},
                            {"inserted", Text::ArgumentToString(inserted_)},
                            {"removed", Text::ArgumentToString(removed_)},
                            {"answered", Text::ArgumentToString(answered_)}},
                           true);
}

}  // namespace Zantor
