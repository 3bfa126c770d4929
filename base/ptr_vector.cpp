#include "base/ptr_vector.h"

#include "base/debug_out.h"
#include "base/exception.h"

#include <cstdlib>
#include <cstring>
#include <new>

void ThrowVectorCompareRefused() { throw EException("Das ist kein feiner englischer Art"); }

CPtrSlotChain::CPtrSlotChain(int32_t initial, int32_t step)
    : m_slots(nullptr),
      m_step(step),
      m_capacity(initial),
      m_head(-1),
      m_end(0),
      m_count(0),
      m_free(-1),
      m_iterating(false) {
  m_slots = static_cast<Slot*>(std::calloc(static_cast<size_t>(initial), sizeof(Slot)));
  if (m_slots == nullptr) throw std::bad_alloc();
}

CPtrSlotChain::~CPtrSlotChain() {
  try {
    std::free(m_slots);
  } catch (...) {
    DebugOutError("UNHANDLED EXCEPTION ~CTPtrVectorBase");
  }
}

void CPtrSlotChain::Grow() {
  const int32_t capacity = (m_end / m_step) * m_step + m_step;
  Slot* slots = static_cast<Slot*>(std::calloc(static_cast<size_t>(capacity), sizeof(Slot)));
  if (slots == nullptr) throw std::bad_alloc();
  std::memcpy(slots, m_slots, static_cast<size_t>(m_capacity) * sizeof(Slot));
  std::free(m_slots);
  m_slots = slots;
  m_capacity = capacity;
}

int32_t CPtrSlotChain::Add(void* element) {
  if (element == nullptr) return -1;  // an empty slot is told by its null element
  int32_t slot;
  if (m_count == 0) {
    slot = 0;
    m_slots[0] = Slot{0, element, 0};
    m_head = 0;
    m_free = -1;
  } else {
    if (m_capacity < m_count + 1) {
      Grow();
      slot = m_end;
    } else if (m_end < m_capacity) {
      slot = m_end;
    } else {
      slot = m_free;
      m_free = m_slots[slot].next;
    }
    const int32_t last = m_slots[m_head].prev;
    m_slots[slot] = Slot{m_head, element, last};
    m_slots[last].next = slot;
    m_slots[m_head].prev = slot;
  }
  if (slot == m_end) ++m_end;
  ++m_count;
  return slot;
}

int32_t CPtrSlotChain::First() {
  m_iterating = true;
  return m_head;
}

int32_t CPtrSlotChain::Next(int32_t slot) {
  m_iterating = true;
  if (slot < 0 || slot >= m_end) return -1;
  if (m_slots[slot].element == nullptr) DebugOutNotice("OHJE\n");
  return m_slots[slot].next;
}

void* CPtrSlotChain::Get(int32_t slot) const {
  if (slot < 0 || slot >= m_end) return nullptr;
  return m_slots[slot].element;
}

int32_t CPtrSlotChain::Find(const void* element) const {
  if (m_count == 0 || element == nullptr) return -1;
  int32_t slot = m_head;
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_slots[slot].element == element) return slot;
    slot = m_slots[slot].next;
  }
  return -1;
}

int32_t CPtrSlotChain::Remove(int32_t slot) {
  // A free slot is refused as well: unlinking it twice would break both chains.
  if (slot < 0 || slot >= m_end || m_count == 0 || m_slots[slot].element == nullptr) return -1;
  m_slots[slot].element = nullptr;
  --m_count;
  if (m_count == 0) {
    m_head = -1;
    m_free = -1;
    m_end = 0;
    return -1;
  }
  const int32_t prev = m_slots[slot].prev;
  const int32_t next = m_slots[slot].next;
  m_slots[prev].next = next;
  m_slots[next].prev = prev;
  m_slots[slot].next = m_free;
  m_slots[slot].prev = -1;
  m_free = slot;
  if (m_head == slot) m_head = next;
  return next;
}

bool CPtrSlotChain::RemoveElement(const void* element) {
  const int32_t slot = Find(element);
  if (slot < 0) return false;
  Remove(slot);
  return true;
}

void CPtrSlotChain::RemoveAll() {
  std::memset(m_slots, 0, static_cast<size_t>(m_capacity) * sizeof(Slot));
  m_head = -1;
  m_free = -1;
  m_end = 0;
  m_count = 0;
}
