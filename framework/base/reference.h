#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

// Intrusive reference counting of the framework's shared objects.

namespace Zantor {

// Base of classes that must not be copied.
class NonCopyable {
 protected:
  NonCopyable() = default;
  ~NonCopyable() = default;

 public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;
};

// The operations of a reference-counted object. Interfaces of objects that
// implement several of them derive from it virtually, so they share one count.
class VirtualReferenceCountBaseClass {
 public:
  virtual ~VirtualReferenceCountBaseClass() = default;
  // Returns the new count.
  virtual int32_t AddReference() = 0;
  // Returns the new count; at 0 the final-release hook runs, then FinalRelease.
  virtual int32_t ReleaseReference() = 0;
  // Disposes of the object (deletes it unless a class overrides this).
  virtual void FinalRelease() = 0;
  virtual std::string AsText() const = 0;
  // Called once when the count reaches 0, before FinalRelease.
  virtual void OnFinalRelease() = 0;
  virtual int32_t ReferenceCount() const = 0;
};

// The count itself; a new object starts at 0 and its first holder adds the first reference.
template <class Base = VirtualReferenceCountBaseClass>
class ReferenceBaseClass : public virtual Base, private NonCopyable {
 public:
  int32_t AddReference() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  int32_t ReleaseReference() override { return ReleaseThrough(this); }
  void FinalRelease() override { delete this; }
  std::string AsText() const override { return "<refptr/>"; }
  void OnFinalRelease() override {}
  int32_t ReferenceCount() const override { return count_.load(std::memory_order_acquire); }

 protected:
  ReferenceBaseClass() = default;
  ~ReferenceBaseClass() override = default;

  // The first reference of an object at count 0 that no other thread can
  // reach (a new or pooled one), set with a plain store.
  void SetFirstReference() { count_.store(1, std::memory_order_relaxed); }
  // Takes one reference away; returns the count left. A holder that reads a
  // count of 1 holds the only reference, and nobody else can add one: the
  // count goes to 0 without a read-modify-write.
  int32_t DropReference() {
    if (count_.load(std::memory_order_acquire) == 1) {
      count_.store(0, std::memory_order_relaxed);
      return 0;
    }
    return count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  }
  // Drops a reference; at 0 runs the final-release hook, then FinalRelease,
  // of self's class. A final class passes itself, so the calls are direct.
  template <class Self>
  static int32_t ReleaseThrough(Self* self) {
    const int32_t left = self->DropReference();
    if (left == 0) {
      self->OnFinalRelease();
      self->FinalRelease();
    }
    return left;
  }

 private:
  std::atomic<int32_t> count_{0};
};

// Holds one reference to a counted object; null is allowed.
template <class T>
class ReferencePointer {
 public:
  ReferencePointer() = default;
  ReferencePointer(T* object) : object_(object) {  // NOLINT: implicit like a raw pointer
    if (object_) object_->AddReference();
  }
  ReferencePointer(const ReferencePointer& other) : ReferencePointer(other.object_) {}
  template <class U>
  ReferencePointer(const ReferencePointer<U>& other) : ReferencePointer(other.Get()) {}
  ReferencePointer(ReferencePointer&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // Takes over a reference that the caller has already counted.
  static ReferencePointer Adopt(T* object) {
    ReferencePointer pointer;
    pointer.object_ = object;
    return pointer;
  }
  ~ReferencePointer() { Release(); }

  // The new object gets its reference before the old one is released.
  ReferencePointer& operator=(T* object) {
    if (object == object_) return *this;
    if (object) object->AddReference();
    T* old = std::exchange(object_, object);
    ReleaseObject(old);
    return *this;
  }
  ReferencePointer& operator=(const ReferencePointer& other) { return *this = other.object_; }
  ReferencePointer& operator=(ReferencePointer&& other) noexcept {
    MoveAssign(other);
    return *this;
  }

  // Takes the source's object; the source becomes null, then the old object is released.
  void MoveAssign(ReferencePointer& source) {
    if (&source == this) return;
    T* old = std::exchange(object_, std::exchange(source.object_, nullptr));
    ReleaseObject(old);
  }

  void Release() { ReleaseObject(std::exchange(object_, nullptr)); }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  friend bool operator==(const ReferencePointer& a, const ReferencePointer& b) { return a.object_ == b.object_; }
  friend bool operator<(const ReferencePointer& a, const ReferencePointer& b) { return a.object_ < b.object_; }

 private:
  // An exception out of the released object's destruction is reported, not passed on.
  static void ReleaseObject(T* object) {
    if (!object) return;
    try {
      object->ReleaseReference();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\r\n", e.what());
    }
  }

  T* object_ = nullptr;
};

// Process-wide objects (the debug streamer, the event log writer, ...).
class IGlobalObjectAbstractInterface : public virtual VirtualReferenceCountBaseClass {};

class IGlobalObjectInterface : public IGlobalObjectAbstractInterface {
 public:
  virtual void GlobalObjectInitialize() {}
  virtual void GlobalObjectStart() {}
  virtual void GlobalObjectStop() {}
  virtual void GlobalObjectDeinitialize() {}
};

}  // namespace Zantor
