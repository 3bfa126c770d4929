#pragma once

#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// Holder of one process-wide counted object, made on first use. At unload the
// holder waits until it holds the last reference; an object that others still
// hold after that is left alive, and the process ends as it would have.

namespace Zantor {

inline constexpr int kUnloadChecks = 20;
inline constexpr auto kUnloadCheckInterval = std::chrono::milliseconds(100);

// Waits until `object` holds the last reference, then releases it. An object
// that others still hold after the last check is left alive.
template <class T>
void ReleaseWhenLastReference(ReferencePointer<T>& object) {
  if (!object) return;
  for (int check = 0; object->ReferenceCount() > 1 && check < kUnloadChecks; ++check) {
    std::this_thread::sleep_for(kUnloadCheckInterval);
  }
  if (object->ReferenceCount() > 1) {
    std::fputs("AutoDestroyRefCountedObject: object still referenced at unload; left alive\r\n", stderr);
    object->AddReference();
  }
  object.Release();  // an exception out of the object's destruction is reported there
}

template <class T>
class AutoDestroyRefCountedObject : private NonCopyable {
 public:
  AutoDestroyRefCountedObject() : lock_(1000) {}
  ~AutoDestroyRefCountedObject() { Unload(); }

  // A new reference to the object, created on first use.
  ReferencePointer<T> Instance() {
    ScopedLock guard(lock_);
    if (!object_) object_ = ReferencePointer<T>(new T);
    return object_;
  }
  // Releases the holder's reference now.
  void Destroy() {
    ReferencePointer<T> old;
    {
      ScopedLock guard(lock_);
      old.MoveAssign(object_);
    }
    old.Release();
  }
  bool Exists() {
    ScopedLock guard(lock_);
    return static_cast<bool>(object_);
  }

 private:
  void Unload() {
    ReferencePointer<T> old;
    {
      ScopedLock guard(lock_);
      old.MoveAssign(object_);
    }
    ReleaseWhenLastReference(old);
  }

  CriticalSection lock_;
  ReferencePointer<T> object_;
};

}  // namespace Zantor
