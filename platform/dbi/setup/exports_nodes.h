#pragma once

#include <cstdint>

#include "framework/base/reference.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/reg_node.h"

// The node handles of the configuration tree exports: a node's address,
// checked against the process's live nodes.

// The node the handle names; "Invalid handle value" when it names none.
Zantor::TPlxRegNode* NodeOf(TPlxRegNodeHandle handle);
// As NodeOf, with null accepted.
Zantor::TPlxRegNode* NodeOrNull(TPlxRegNodeHandle handle);

class CPlxClientSetup;

// The registry object a configuration tree handle names; null for none.
Zantor::ReferencePointer<CPlxClientSetup> FindRegistry(uint32_t handle);

inline TPlxRegNodeHandle HandleOf(Zantor::TPlxRegNode* node) { return node; }

// Writes the result when the out-parameter is given.
template <class T, class V>
void PutResult(T* out, const V& value) {
  if (out != nullptr) *out = static_cast<T>(value);
}
