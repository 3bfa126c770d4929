// Every export runs its body here: an exception becomes the export's failure result.
#pragma once

namespace MrvPLC {

template <class Result, class Body>
Result Guarded(Result failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// Writes an output the caller gave.
template <class T, class V>
void Put(T* out, const V& value) {
  if (out != nullptr) *out = value;
}

}  // namespace MrvPLC
