// TMatchRef: a counted reference to a match template, or none. Copies add a
// reference; destruction and overwriting release one.
#pragma once

#include <string>
#include <utility>

#include "server/match/match_action.h"

class TMatchRef {
 public:
  TMatchRef() = default;
  explicit TMatchRef(CMatchAction* match) : m_match(match) {}  // takes over the reference
  TMatchRef(const TMatchRef& other) : m_match(other.m_match) {
    if (m_match != nullptr) m_match->AddRef();
  }
  TMatchRef& operator=(const TMatchRef& other) {
    TMatchRef copy(other);
    std::swap(m_match, copy.m_match);
    return *this;
  }
  // A move hands the reference over; the source holds none afterwards.
  TMatchRef(TMatchRef&& other) noexcept : m_match(std::exchange(other.m_match, nullptr)) {}
  TMatchRef& operator=(TMatchRef&& other) noexcept {
    TMatchRef moved(std::move(other));
    std::swap(m_match, moved.m_match);
    return *this;
  }
  ~TMatchRef() {
    if (m_match != nullptr) m_match->Release();
  }
  CMatchAction* Get() const { return m_match; }

 private:
  CMatchAction* m_match = nullptr;
};

// The template of the action that the text form describes, with every
// parameter fixed; none for any other text (a query, a misspelt name, "").
TMatchRef MatchRefFromActionText(const std::string& text);
