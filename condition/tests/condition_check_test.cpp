/*
 * Tests how conditions switch on and off and what the handler carries from one import to the next.
 * The first test drives conditions directly through cells it changes between checks, and reads the
 * fired actions back as short marks. The second goes through the document reader and the handler,
 * then adds an instance by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/condition_document.h"
#include "condition/condition_handler.h"
#include "condition/condition_leaves.h"

namespace {

// Records fired actions. The callbacks carry this object's address as their user value, so it must
// stay in place and outlive the checks that use them.
struct Fired {
  std::vector<std::pair<uint32_t, std::string>> actions;
  static void Execute(uintptr_t user, uint32_t delay, const void* buffer, uint32_t length) {
    reinterpret_cast<Fired*>(user)->actions.emplace_back(delay, std::string(static_cast<const char*>(buffer), length));
  }
  TTaviConditionCallbacks Callbacks() {
    TTaviConditionCallbacks callbacks{};
    callbacks.user = reinterpret_cast<uintptr_t>(this);
    callbacks.executeAction = Execute;
    return callbacks;
  }
  // The marks of the actions fired since the last call.
  std::string Take() {
    std::string marks;
    for (const auto& action : actions) marks += action.second;
    actions.clear();
    return marks;
  }
};

std::unique_ptr<TTaviConditionAction> Prepared(const std::string& mark, uint32_t delay = 0) {
  auto action = std::make_unique<TTaviConditionAction>(mark, delay);
  // The bytes handed to the callback come from binary, so the mark is put there as well as in the
  // text.
  action->binary.assign(mark.begin(), mark.end());
  return action;
}

TTaviConditionNode Contact(int32_t& cell) {
  auto leaf = std::make_unique<TTaviConditionInputContactOpen>();
  // The leaf reads the caller's variable through this pointer, so a test changes the contact by
  // assigning to that variable, which must outlive the leaf.
  leaf->state = &cell;
  return leaf;
}

TEST(ConditionCheck, LevelAndHysteresis) {
  Fired fired;
  int32_t start = 0;
  int32_t stop = 0;
  TTaviConditionCondition level;
  level.start_by = Contact(start);
  level.on_start.push_back(Prepared("+"));
  // This action has no binary form and never shows up in the expected marks: an unprepared action
  // is passed over without stopping the others.
  level.on_start.push_back(std::make_unique<TTaviConditionAction>("unprepared", 0));
  level.on_stop.push_back(Prepared("-"));
  // The copy's start leaf still points at the same start cell, so both conditions follow one
  // input; the stop leaf added next is the sole difference.
  TTaviConditionCondition hysteresis(level);
  hysteresis.stop_by = Contact(stop);

  // start, stop cell values per step; what each kind fires.
  struct Step {
    int32_t start;
    int32_t stop;
    std::string level;
    std::string hysteresis;
  };
  // In the fourth step start falls to 0: the level condition stops, while the one with a stop tree
  // stays on until stop becomes 1 in the fifth. With both cells at 1 it alternates on each check,
  // firing "+", "-", "+" in the last three steps.
  const std::vector<Step> steps = {
      {0, 0, "", ""}, {1, 0, "+", "+"}, {1, 0, "", ""}, {0, 0, "-", ""},
      {0, 1, "", "-"}, {1, 1, "+", "+"}, {1, 1, "", "-"}, {1, 1, "", "+"},
  };
  for (const Step& step : steps) {
    start = step.start;
    stop = step.stop;
    level.Check(fired.Callbacks());
    EXPECT_EQ(fired.Take(), step.level) << step.start << step.stop;
    hysteresis.Check(fired.Callbacks());
    EXPECT_EQ(fired.Take(), step.hysteresis) << step.start << step.stop;
  }
  // Without an action callback the flag still follows.
  start = 0;
  // The last step left the condition active, so the false result below comes from this check.
  level.Check(TTaviConditionCallbacks{});
  EXPECT_FALSE(level.active);
}

TEST(ConditionCheck, ImportCarriesActiveFlagsAndNamesInstances) {
  TTaviConditionHandler handler;
  Fired fired;
  handler.Callbacks() = fired.Callbacks();
  TTaviConditionTemplates templates;
  std::string report;
  ReadConditionDocument(templates,
                        "<condition-list><condition name='Door'><start-by><true/></start-by><on-start/><on-stop/>"
                        "<instance-list/></condition><condition name='B'><start-by><false/></start-by><on-start/>"
                        "<on-stop/><instance-list><instance name='door'/><instance name='x'/></instance-list>"
                        "</condition></condition-list>",
                        report);
  handler.Import(templates, report, TTaviConditionCallbacks{});
  EXPECT_EQ(report, "Warning: name 'door' is not unique!\r\n");
  handler.Check();
  EXPECT_TRUE(handler.Templates()[0].active);
  // The second import replaces the templates with freshly read ones, so an active flag seen now,
  // with no Check in between, was carried over by name.
  handler.Import(templates, report, TTaviConditionCallbacks{});
  EXPECT_TRUE(handler.Templates()[0].active);
  // This instance has a false start tree, so its flag can come only from the earlier 'Door'.
  EXPECT_TRUE(handler.Templates()[1].instance_conditions[0].active);  // same name, other case
  EXPECT_FALSE(handler.Templates()[1].instance_conditions[1].active);

  // Three entries become two. "Cam" and "cam" are one key that keeps the first spelling and the
  // last value, "2"; the null pair is stored under an empty name, which sorts first.
  const TTaviConditionReplacement replacements[] = {{"Cam", "1"}, {"cam", "2"}, {nullptr, nullptr}};
  // Template 'B' is found by "b", so the lookup ignores case.
  handler.AddInstance("b", "New", 3, replacements);
  const TTaviConditionInstance& added = handler.Templates()[1].instances.back();
  EXPECT_EQ(added.name, "New");
  EXPECT_EQ(added.size(), 2u);
  EXPECT_EQ(added.begin()->first, "");
  EXPECT_EQ(added.at("CAM"), "2");
  EXPECT_EQ(std::next(added.begin())->first, "Cam");
  EXPECT_EQ(handler.Templates()[1].instance_conditions.back().name, "New");
  // The thrown type matters: the exports have a handler for const char* that logs its text.
  EXPECT_THROW(handler.AddInstance("none", "x", 0, nullptr), const char*);
}

}  // namespace
