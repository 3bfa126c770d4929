// What the macro player's tests share: actions by value, their text forms
// written straight by the message model, and a counter the test moves.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/clock.h"
#include "messages/actions/act_contacts.h"
#include "messages/actions/act_system.h"
#include "messages/tavi_message.h"
#include "server/match/match_ref.h"

namespace testclient_test {

struct TReleaseMessage {
  void operator()(TaviAPI_Namespace::CTaviMessage* message) const { message->Release(); }
};
template <class T>
using TMessagePtr = std::unique_ptr<T, TReleaseMessage>;

inline TMessagePtr<TaviAPI_Namespace::CAction> CloseContact(int32_t contact) {
  return TMessagePtr<TaviAPI_Namespace::CAction>(new TaviAPI_Namespace::CActCloseContact(contact));
}
inline TMessagePtr<TaviAPI_Namespace::CAction> CustomAction(int32_t number, const char* text) {
  return TMessagePtr<TaviAPI_Namespace::CAction>(new TaviAPI_Namespace::CActCustomAction(number, text));
}

// The action's text form as the message model writes it.
inline std::string TextOf(TaviAPI_Namespace::CAction& action) {
  char buffer[4096];
  int32_t error = 0;
  int32_t used = 0;
  EXPECT_TRUE(TaviAPI_Namespace::CTaviMessage::WriteText(&action, buffer, sizeof buffer, error, used));
  return buffer;
}

// Whether the template matches the action.
inline bool Matches(const TMatchRef& match, TaviAPI_Namespace::CAction& action) {
  return match.Get() != nullptr && match.Get()->Match(&action);
}

// Installs a counter that moves only when the test moves it.
class TManualCounter {
 public:
  explicit TManualCounter(uint64_t ms) : m_clock(ms) { m_previous = compat::SetClock(&m_clock); }
  ~TManualCounter() { compat::SetClock(m_previous); }
  void Advance(uint64_t ms) { m_clock.Advance(ms); }

 private:
  compat::ManualClock m_clock;
  compat::Clock* m_previous = nullptr;
};

}  // namespace testclient_test
