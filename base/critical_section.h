// Re-entrant lock and its scope guard.
#pragma once

#include <mutex>

// A re-entrant lock: the thread that holds it may enter it again; each Enter
// needs its Leave.
class CXCriticalSection {
 public:
  CXCriticalSection() = default;
  ~CXCriticalSection() = default;
  CXCriticalSection(const CXCriticalSection&) = delete;
  CXCriticalSection& operator=(const CXCriticalSection&) = delete;

  void Enter() { m_mutex.lock(); }
  bool TryEnter() { return m_mutex.try_lock(); }
  void Leave() { m_mutex.unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Enters the section on construction (unless told not to) and leaves it on
// destruction when it is entered.
class CAutoCriticalSection {
 public:
  explicit CAutoCriticalSection(CXCriticalSection& section, bool enter = true) : m_section(section) {
    if (enter) Enter();
  }
  ~CAutoCriticalSection() {
    if (m_entered) m_section.Leave();
  }
  CAutoCriticalSection(const CAutoCriticalSection&) = delete;
  CAutoCriticalSection& operator=(const CAutoCriticalSection&) = delete;

  void Enter() {
    if (!m_entered) {
      m_section.Enter();
      m_entered = true;
    }
  }
  void Leave() {
    if (m_entered) {
      m_entered = false;
      m_section.Leave();
    }
  }
  bool IsEntered() const { return m_entered; }

 private:
  CXCriticalSection& m_section;
  bool m_entered = false;
};
