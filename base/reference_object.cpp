#include "base/reference_object.h"

#include "base/debug_out.h"

CReferenceObject::~CReferenceObject() {
  if (m_refs.load(std::memory_order_relaxed) != 0) DebugOutError("Reference Counter is not 0!!!!\n");
}

int32_t CReferenceObject::AddRef() { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t CReferenceObject::AddRef(int32_t count) {
  return m_refs.fetch_add(count, std::memory_order_relaxed) + count;
}

int32_t CReferenceObject::Release() { return Release(1); }

int32_t CReferenceObject::Release(int32_t count) {
  const int32_t left = m_refs.fetch_sub(count, std::memory_order_acq_rel) - count;
  if (left < 1) delete this;
  return left;
}
