// The logins' history across setup updates: moves, chains of moves, ends,
// and the bound of the records kept.
#include <gtest/gtest.h>

#include <cstdint>

#include "server/dispatch/login_history.h"
#include "server/dispatch/setup_binding.h"

namespace {

using TSender = CLoginHistory::TSender;

struct Followed {
  TSender kind;
  int64_t sender;
  bool operator==(const Followed& other) const = default;
};

Followed Follow(CLoginHistory& history, TSessionID session, int64_t sender) {
  const TSender kind = history.Follow(session, sender);
  return {kind, sender};
}

TEST(LoginHistory, MovesChainsAndEnds) {
  CLoginHistory history;
  EXPECT_EQ(Follow(history, 1, 10), (Followed{TSender::kCurrent, 10})) << "nothing recorded";
  history.Moved(1, 10, 20);
  history.Moved(1, 20, 30);
  history.Moved(2, 10, 40);
  history.Ended(3, 50);
  const struct {
    TSessionID session;
    int64_t stamped;
    Followed expected;
  } cases[] = {
      {1, 10, {TSender::kMoved, 30}},   {1, 20, {TSender::kMoved, 30}}, {1, 30, {TSender::kCurrent, 30}},
      {1, 99, {TSender::kCurrent, 99}}, {2, 10, {TSender::kMoved, 40}}, {2, 20, {TSender::kCurrent, 20}},
      {3, 50, {TSender::kEnded, 50}},   {3, 51, {TSender::kCurrent, 51}}, {4, 10, {TSender::kCurrent, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Follow(history, c.session, c.stamped), c.expected) << c.session << " " << c.stamped;
  }
  // A moved login that a later update ended: what was read under any of its ids is refused.
  history.Ended(1, 30);
  EXPECT_EQ(Follow(history, 1, 10).kind, TSender::kEnded);
  EXPECT_EQ(Follow(history, 1, 30).kind, TSender::kEnded);
  // Moved back to an id it had: that id is current again.
  history.Moved(2, 40, 10);
  EXPECT_EQ(Follow(history, 2, 10), (Followed{TSender::kCurrent, 10}));
  EXPECT_EQ(Follow(history, 2, 40), (Followed{TSender::kMoved, 10}));
}

TEST(LoginHistory, TheNewestSessionsAreKept) {
  CLoginHistory history;
  for (TSessionID session = 1; session <= CLoginHistory::kSessionsKept + 1; ++session) history.Moved(session, 7, 8);
  EXPECT_EQ(Follow(history, 1, 7).kind, TSender::kCurrent) << "the oldest record went";
  EXPECT_EQ(Follow(history, 2, 7).kind, TSender::kMoved);
  EXPECT_EQ(Follow(history, CLoginHistory::kSessionsKept + 1, 7).kind, TSender::kMoved);
}

TEST(LoginHistory, ASessionMovedWithItsLoginIsRecorded) {
  constexpr TSessionID kSession = 0x7A110001;
  GetSetupLogins().AddSession(8101, kSession);
  GetSetupLogins().MoveSession(8101, 8102, kSession);
  GetSetupLogins().MoveSession(8103, 8104, kSession);  // not there: nothing moves
  int64_t sender = 8101;
  EXPECT_EQ(GetLoginHistory().Follow(kSession, sender), TSender::kMoved);
  EXPECT_EQ(sender, 8102);
  sender = 8103;
  EXPECT_EQ(GetLoginHistory().Follow(kSession, sender), TSender::kCurrent);
  GetSetupLogins().RemoveSession(8101, kSession);
}

}  // namespace
