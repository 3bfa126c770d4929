// Ordered searches over the chained pointer vectors (whose Next wraps around).
#pragma once

#include <cstdint>

// The first element in list order for which pred holds, or none.
template <class Vector, class Pred>
auto FindInOrder(Vector& vector, Pred pred) -> decltype(vector.Get(0)) {
  int32_t slot = vector.First();
  for (int32_t left = vector.Count(); left > 0 && slot >= 0; --left, slot = vector.Next(slot)) {
    if (pred(vector.Get(slot))) return vector.Get(slot);
  }
  return nullptr;
}
