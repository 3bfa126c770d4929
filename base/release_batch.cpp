#include "base/release_batch.h"

#include "base/reference_object.h"

namespace {

thread_local CReleaseBatch* t_batch = nullptr;

constexpr size_t kSlots = 2 * CReleaseBatch::kObjectsAtMost;
static_assert((kSlots & (kSlots - 1)) == 0, "the slot count is a power of two");

size_t SlotOf(const CReferenceObject* object) {
  // Objects lie at least 16 bytes apart; the multiply spreads the rest.
  const uint64_t key = reinterpret_cast<uintptr_t>(object) >> 4;
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (kSlots - 1);
}

}  // namespace

CReleaseBatch::CReleaseBatch() : m_index(kSlots, 0) { m_held.reserve(kObjectsAtMost); }

CReleaseBatch::~CReleaseBatch() { Flush(); }

CReleaseBatch::CGather::CGather(CReleaseBatch& batch) : m_batch(batch), m_outer(t_batch) { t_batch = &batch; }

CReleaseBatch::CGather::~CGather() {
  t_batch = m_outer;
  m_batch.Flush();
}

void CReleaseBatch::Release(CReferenceObject* object) {
  if (object == nullptr) return;
  if (t_batch != nullptr) {
    t_batch->Add(object);
  } else {
    object->Release();
  }
}

void CReleaseBatch::Add(CReferenceObject* object) {
  if (m_next < m_held.size() && m_held[m_next].Object == object) {
    ++m_held[m_next++].Count;
    return;
  }
  size_t at = SlotOf(object);
  for (; m_index[at] != 0; at = (at + 1) & (kSlots - 1)) {
    const size_t known = m_index[at] - 1;
    if (m_held[known].Object == object) {
      ++m_held[known].Count;
      m_next = known + 1;
      return;
    }
  }
  if (m_held.size() == kObjectsAtMost) {
    Flush();
    Add(object);
    return;
  }
  m_held.push_back({object, 1, static_cast<uint32_t>(at)});
  m_index[at] = static_cast<uint32_t>(m_held.size());
  m_next = m_held.size();
}

void CReleaseBatch::Flush() {
  // What the destructors let go of goes past this batch.
  CReleaseBatch* const gathering = t_batch;
  if (gathering == this) t_batch = nullptr;
  for (const THeld& held : m_held) {
    m_index[held.Slot] = 0;
    held.Object->Release(held.Count);
  }
  m_held.clear();
  m_next = 0;
  t_batch = gathering;
}
