#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat/clock.h"
#include "messages/actions/act_system.h"
#include "server/macro/macro_player.h"
#include "server/scheduler/tavi_timer.h"

namespace {

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::CActCustomAction;

TEST(MacroStep, TimeBeforeTheSeparatorAndTheActionAfterIt) {
  struct Case {
    const char* value;
    bool step;
    uint32_t time;
    bool action;
  };
  const Case cases[] = {
      {"500;CustomAction(2,\"late\")", true, 500, true},
      {"  70;CustomAction(2,\"x\")", true, 70, true},
      {";CustomAction(2,\"x\")", true, 0, true},
      {"100;no action", true, 100, false},
      {"100", false, 0, false},
  };
  for (const Case& c : cases) {
    QMakroPlayerAction step;
    EXPECT_EQ(ParseMacroStep(c.value, step), c.step) << c.value;
    if (!c.step) continue;
    EXPECT_EQ(step.Time, c.time) << c.value;
    EXPECT_EQ(step.Action.Get() != nullptr, c.action) << c.value;
  }
}

const char* kMacro =
    "[M]\nStartBy=CustomAction(1,\"m\")\nAction1=500;CustomAction(2,\"late\")\nAction2=100;CustomAction(3,\"early\")\n";

class Macros : public ::testing::Test {
 protected:
  void SetUp() override {
    TaviTimerInitialize();
    m_previous = compat::SetClock(&m_clock);
    m_path = std::filesystem::temp_directory_path() / ("macros-" + std::to_string(getpid()) + ".ini");
  }
  void TearDown() override {
    compat::SetClock(m_previous);
    std::filesystem::remove(m_path);
  }
  // Appends to the macro file text; built in a named string, since gcc 12 warns
  // (-Warray-bounds) about the moved temporary of `std::string(...) + "..."`.
  void WriteMacroWith(const char* lines) {
    std::string text(kMacro);
    text += lines;
    Write(text);
  }

  void Write(const std::string& text) {
    std::ofstream(m_path) << text;
    m_player.Load(m_path.string());
  }
  void Trigger(int32_t value, const char* text) {
    auto* action = new CActCustomAction(value, text);
    m_player.CheckTriggers(action);
    action->Release();
  }
  // Advances the clock by ms in 50 ms passes; the texts posted, with the ms.
  void Run(uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 50) {
      m_clock.Advance(50);
      m_player.PlayDue([this](CAction* action) {
        auto* custom = dynamic_cast<CActCustomAction*>(action);
        m_posted.push_back(std::to_string(m_clock.TickCount64() - m_start) + ":" +
                           (custom != nullptr ? custom->CustomText() : "?"));
        action->Release();
      });
    }
  }

  compat::ManualClock m_clock{1000};
  uint64_t m_start = 1000;
  compat::Clock* m_previous = nullptr;
  std::filesystem::path m_path;
  QMakroPlayer m_player;
  std::vector<std::string> m_posted;
};

TEST_F(Macros, StepsPlayInTimeOrderAfterTheStart) {
  Write(kMacro);
  ASSERT_EQ(m_player.Count(), 1);
  Trigger(1, "m");
  Run(600);
  EXPECT_EQ(m_posted, (std::vector<std::string>{"100:early", "500:late"}));
  QMakroPlayerTrace trace;
  ASSERT_TRUE(m_player.Find("M", trace));
  EXPECT_FALSE(trace.IsRunning()) << "stops after its last step";
}

TEST_F(Macros, WithoutRetriggerASecondStartChangesNothingWithRetriggerItRestarts) {
  Write(kMacro);
  Trigger(1, "m");
  Run(300);
  Trigger(1, "m");
  Run(300);
  EXPECT_EQ(m_posted, (std::vector<std::string>{"100:early", "500:late"}));

  m_posted.clear();
  m_start = m_clock.TickCount64();
  WriteMacroWith("Retrigger=1\n");
  Trigger(1, "m");
  Run(300);
  Trigger(1, "m");  // at 300: from the first step again
  Run(600);
  EXPECT_EQ(m_posted, (std::vector<std::string>{"100:early", "400:early", "800:late"}));
}

TEST_F(Macros, TheThreadIsToldWhenAMacroStartsAndWhenItsNextStepIsDue) {
  Write(kMacro);
  EXPECT_EQ(m_player.MsToNextStep(), -1) << "nothing runs";
  EXPECT_FALSE(m_player.StartedEvent().IsSet());
  Trigger(1, "m");
  EXPECT_TRUE(m_player.StartedEvent().Wait(0));
  EXPECT_EQ(m_player.MsToNextStep(), 100);
  m_clock.Advance(30);
  EXPECT_EQ(m_player.MsToNextStep(), 70);
  Run(100);
  EXPECT_EQ(m_posted, (std::vector<std::string>{"130:early"}));
  EXPECT_EQ(m_player.MsToNextStep(), 370);
  m_clock.Advance(400);
  EXPECT_EQ(m_player.MsToNextStep(), 0) << "overdue";
  Trigger(1, "m");
  EXPECT_FALSE(m_player.StartedEvent().IsSet()) << "a running macro without Retrigger does not start again";
  Run(50);
  EXPECT_EQ(m_player.MsToNextStep(), -1) << "played out";
}

TEST_F(Macros, StopTriggerEndsARunningMacro) {
  WriteMacroWith("StopBy=CustomAction(1,\"halt\")\n");
  Trigger(1, "halt");  // idle: nothing
  Trigger(1, "m");
  Run(200);
  Trigger(1, "halt");
  Run(600);
  EXPECT_EQ(m_posted, (std::vector<std::string>{"100:early"}));
}

TEST_F(Macros, ReadingRules) {
  Write("[Gap]\nAction2=100;CustomAction(1,\"x\")\n"
        "[Named]\nName=Other\n"
        "[Same]\nName=Same\nAction1=5;CustomAction(1,\"a\")\n[Same2]\nName=Same\nAction1=9;CustomAction(1,\"b\")\n");
  QMakroPlayerTrace trace;
  ASSERT_TRUE(m_player.Find("Gap", trace));
  EXPECT_TRUE(trace.Steps.empty()) << "Action2 without Action1: no steps";
  EXPECT_TRUE(m_player.Find("Other", trace)) << "Name differs from the section";
  ASSERT_TRUE(m_player.Find("Same", trace));
  ASSERT_EQ(trace.Steps.size(), 1u);
  EXPECT_EQ(trace.Steps[0].Time, 9u) << "the later section with the same name remains";
}

TEST_F(Macros, CountFollowsEveryLoadAndTheClear) {
  struct Step {
    const char* file;  // nullptr: Clear
    int32_t count;
  };
  const Step steps[] = {
      {"[A]\nAction1=1;CustomAction(1,\"a\")\n[B]\n[C]\n", 3},
      {"[B]\n", 1},
      {"[B]\n[D]\n", 2},
      {nullptr, 0},
      {"[E]\n", 1},
      {"", 0},
  };
  for (const Step& step : steps) {
    if (step.file == nullptr) {
      m_player.Clear();
    } else {
      Write(step.file);
    }
    EXPECT_EQ(m_player.Count(), step.count) << (step.file != nullptr ? step.file : "Clear");
  }
}

TEST_F(Macros, ReloadKeepsARunningMacroAndAMissingFileRemovesAll) {
  Write(kMacro);
  Trigger(1, "m");
  Run(150);
  Write("[M]\nStartBy=CustomAction(1,\"m\")\nAction1=100;CustomAction(3,\"early\")\nAction2=300;CustomAction(4,\"new\")\n");
  Run(300);
  EXPECT_EQ(m_posted, (std::vector<std::string>{"100:early", "300:new"}));
  std::filesystem::remove(m_path);
  m_player.Load(m_path.string());
  EXPECT_EQ(m_player.Count(), 0);
}

}  // namespace
