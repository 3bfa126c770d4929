#pragma once

#include <pthread.h>

#include <cstdint>
#include <new>

// Values per thread, freed when their thread ends, and at exit for threads
// that are still alive then.

namespace Zantor {

// The kernel's id of the calling thread.
uint32_t GetCurrentThreadId();

// Destroying a deletor frees the per-thread value it stands for.
class IThreadLocalDeletor {
 public:
  virtual ~IThreadLocalDeletor() = default;
  IThreadLocalDeletor* next = nullptr;
};

class ThreadLocalDeletorRegistry {
 public:
  // Puts the deletor at the front of the calling thread's chain.
  static void Register(IThreadLocalDeletor* deletor);
  // Destroys the calling thread's chain, newest first. Runs by itself when a
  // thread that registered something ends.
  static void RunCurrentThread();
  // Destroys every chain; runs by itself at exit.
  static void RunAll();
  // Threads that have chains.
  static size_t ThreadCount();
};

// A zero-initialised T per thread, made on first access.
template <class T>
class ThreadLocal {
 public:
  ThreadLocal() { pthread_key_create(&key_, nullptr); }
  ~ThreadLocal() { pthread_key_delete(key_); }
  ThreadLocal(const ThreadLocal&) = delete;
  ThreadLocal& operator=(const ThreadLocal&) = delete;

  T& Get() {
    if (T* value = Find()) return *value;
    T* value = new T();
    pthread_setspecific(key_, value);
    ThreadLocalDeletorRegistry::Register(new ThreadLocalDeletor(key_, value));
    return *value;
  }

  // The calling thread's value, or null when it has not made one.
  T* Find() const { return static_cast<T*>(pthread_getspecific(key_)); }

 private:
  class ThreadLocalDeletor : public IThreadLocalDeletor {
   public:
    ThreadLocalDeletor(pthread_key_t key, T* value) : key_(key), value_(value), owner_(pthread_self()) {}
    ~ThreadLocalDeletor() override {
      delete value_;
      if (pthread_equal(owner_, pthread_self())) pthread_setspecific(key_, nullptr);
    }

   private:
    pthread_key_t key_;
    T* value_;
    pthread_t owner_;
  };

  pthread_key_t key_{};
};

}  // namespace Zantor
