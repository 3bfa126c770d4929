#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "condition/condition_leaves.h"
#include "condition/condition_records.h"
#include "condition/event_state_table.h"

namespace {

TTaviConditionCallbacks kNoCallbacks{};

template <class T>
std::unique_ptr<T> Leaf(const std::string& name) {
  auto leaf = std::make_unique<T>();
  leaf->name = name;
  return leaf;
}

template <class Leaf, class Cell>
bool EvaluateBound(Cell& cell) {
  Leaf leaf;
  leaf.state = &cell;
  return leaf.Evaluate(kNoCallbacks);
}

// Each leaf class bound to one cell holding `value`, in the order given.
template <class Cell, class... Leaves>
std::vector<bool> EvaluateOn(Cell value) {
  Cell cell = value;
  return {EvaluateBound<Leaves>(cell)...};
}

TEST(ConditionNodes, LeavesTestTheirCells) {
  for (const auto& [contact, open, closed] : std::vector<std::tuple<int32_t, bool, bool>>{
           {1, true, false}, {-1, false, true}, {0, false, false}, {2, false, false}}) {
    EXPECT_EQ((EvaluateOn<int32_t, TTaviConditionInputContactOpen, TTaviConditionOutputContactOpen,
                          TTaviConditionInputContactClosed, TTaviConditionOutputContactClosed>(contact)),
              (std::vector<bool>{open, open, closed, closed}))
        << contact;
  }
  for (const uint8_t flag : {0, 1, 0x80}) {
    EXPECT_EQ((EvaluateOn<uint8_t, TTaviConditionEventActive, TTaviConditionAlarmActive, TTaviConditionEventInactive,
                          TTaviConditionAlarmInactive>(flag)),
              (std::vector<bool>{flag != 0, flag != 0, flag == 0, flag == 0}))
        << int(flag);
  }
  for (const auto& [foreign, active, inactive] : std::vector<std::tuple<int32_t, bool, bool>>{
           {0, true, false}, {1, false, true}, {kForeignEventStateUnknown, false, false}}) {
    EXPECT_EQ((EvaluateOn<int32_t, TTaviConditionMirraneEventActive, TTaviConditionPlavikEventActive,
                          TTaviConditionMirraneEventInactive, TTaviConditionPlavikEventInactive>(foreign)),
              (std::vector<bool>{active, active, inactive, inactive}))
        << foreign;
  }
}

TEST(ConditionNodes, UnboundLeavesAndEmptyOperatorsHaveFixedValues) {
  EXPECT_FALSE(TTaviConditionInputContactOpen().Evaluate(kNoCallbacks));
  EXPECT_FALSE(TTaviConditionEventInactive().Evaluate(kNoCallbacks));
  EXPECT_FALSE(TTaviConditionMirraneEventInactive().Evaluate(kNoCallbacks));
  EXPECT_TRUE(TTaviConditionAnd().Evaluate(kNoCallbacks));
  EXPECT_FALSE(TTaviConditionOr().Evaluate(kNoCallbacks));
  EXPECT_FALSE(TTaviConditionNot().Evaluate(kNoCallbacks));
  TTaviConditionNot not_true;
  not_true.child = std::make_unique<TTaviConditionTrue>();
  EXPECT_FALSE(not_true.Evaluate(kNoCallbacks));
  TTaviConditionOr null_only;
  null_only.children.emplace_back();
  EXPECT_FALSE(null_only.Evaluate(kNoCallbacks));
  TTaviConditionAnd null_and_true;
  null_and_true.children.emplace_back();
  null_and_true.children.push_back(std::make_unique<TTaviConditionTrue>());
  EXPECT_TRUE(null_and_true.Evaluate(kNoCallbacks));
}

// Counts its evaluations.
class CountingNode final : public TTaviSimpleCondition {
 public:
  CountingNode(bool value, int& count) : value_(value), count_(count) {}
  std::string Resolve(const TTaviConditionCallbacks&, const TTaviConditionInstance&) override { return {}; }
  bool Evaluate(const TTaviConditionCallbacks&) const override {
    ++count_;
    return value_;
  }
  TTaviConditionNode Clone() const override { return std::make_unique<CountingNode>(value_, count_); }
  void WriteXml(Zantor::XMLNode&) const override {}
  void CollectParameters(ConditionParameterSet&) const override {}

 private:
  bool value_;
  int& count_;
};

TEST(ConditionNodes, AndAndOrStopAtTheDecidingOperand) {
  int later = 0;
  TTaviConditionAnd and_node;
  and_node.children.push_back(std::make_unique<TTaviConditionFalse>());
  and_node.children.push_back(std::make_unique<CountingNode>(true, later));
  EXPECT_FALSE(and_node.Evaluate(kNoCallbacks));
  TTaviConditionOr or_node;
  or_node.children.push_back(std::make_unique<TTaviConditionTrue>());
  or_node.children.push_back(std::make_unique<CountingNode>(false, later));
  EXPECT_TRUE(or_node.Evaluate(kNoCallbacks));
  EXPECT_EQ(later, 0);
}

// A host with named cells.
struct Host {
  std::map<std::string, int32_t> contacts;
  std::vector<std::string> asked;
  bool mrv_known = false;

  static bool ResolveContact(uintptr_t user, const char* name, int32_t* id, void** state) {
    Host& host = *reinterpret_cast<Host*>(user);
    host.asked.push_back(name);
    const auto found = host.contacts.find(name);
    if (found == host.contacts.end()) return false;
    *id = 40;
    *state = &found->second;
    return true;
  }
  static bool ResolveMrv(uintptr_t user, const char*) { return reinterpret_cast<Host*>(user)->mrv_known; }

  TTaviConditionCallbacks Callbacks() {
    TTaviConditionCallbacks callbacks{};
    callbacks.user = reinterpret_cast<uintptr_t>(this);
    callbacks.resolveInputContact = ResolveContact;
    callbacks.resolveMrvServer = ResolveMrv;
    return callbacks;
  }
};

TEST(ConditionNodes, ResolveSubstitutesBindsAndWarns) {
  Host host;
  host.contacts["12"] = 1;
  TTaviConditionInstance instance;
  instance["door"] = "12";
  auto known = Leaf<TTaviConditionInputContactOpen>("$door");
  EXPECT_EQ(known->Resolve(host.Callbacks(), instance), "");
  EXPECT_EQ(known->name, "12");
  EXPECT_EQ(known->id, 40);
  EXPECT_TRUE(known->Evaluate(kNoCallbacks));
  host.contacts["12"] = -1;
  EXPECT_FALSE(known->Evaluate(kNoCallbacks));

  auto unknown = Leaf<TTaviConditionInputContactClosed>("7");
  EXPECT_EQ(unknown->Resolve(host.Callbacks(), TTaviConditionInstance()), "Warning: input contact '7' does not exist!\r\n");
  EXPECT_FALSE(unknown->Evaluate(kNoCallbacks));
  // No resolver of the leaf's kind: the same warning with the kind's prefix.
  struct Case {
    TTaviConditionNode leaf;
    std::string warning;
  };
  std::vector<Case> cases;
  cases.push_back({Leaf<TTaviConditionOutputContactOpen>("o"), "Warning: output contact 'o' does not exist!\r\n"});
  cases.push_back({Leaf<TTaviConditionEventActive>("e"), "Warning: event 'e' does not exist!\r\n"});
  cases.push_back({Leaf<TTaviConditionAlarmInactive>("a"), "Warning: alarm 'a' does not exist!\r\n"});
  for (Case& c : cases) EXPECT_EQ(c.leaf->Resolve(host.Callbacks(), TTaviConditionInstance()), c.warning);
  EXPECT_EQ(host.asked, (std::vector<std::string>{"12", "7"}));
}

TEST(ConditionNodes, ForeignServersAreCheckedUnlessEmpty) {
  Host host;
  TTaviConditionInstance instance;
  instance["srv"] = "Rec1";
  TTaviConditionMirraneEventActive named;
  named.server = "$srv";
  named.event = "Motion";
  EXPECT_EQ(named.Resolve(host.Callbacks(), instance), "Warning: mirrane server 'Rec1' does not exist!\r\n");
  host.mrv_known = true;
  EXPECT_EQ(named.Resolve(host.Callbacks(), instance), "");
  TTaviConditionPlavikEventInactive plavik;
  plavik.server = "P";
  EXPECT_EQ(plavik.Resolve(host.Callbacks(), instance), "Warning: plavik server 'P' does not exist!\r\n");
  TTaviConditionMirraneEventInactive any;
  any.event = "Motion";
  EXPECT_EQ(any.Resolve(kNoCallbacks, instance), "");
}

TEST(ConditionNodes, ForeignLeavesBindOnlyTheirOwnTable) {
  TMrvEventHandler mrv;
  TPlavikEventHandler plavik;
  TTaviConditionAnd tree;
  auto mrv_leaf = std::make_unique<TTaviConditionMirraneEventActive>();
  mrv_leaf->event = "E";
  auto plavik_leaf = std::make_unique<TTaviConditionPlavikEventActive>();
  plavik_leaf->event = "E";
  TTaviConditionMirraneEventActive* mrv_view = mrv_leaf.get();
  TTaviConditionPlavikEventActive* plavik_view = plavik_leaf.get();
  auto negated = std::make_unique<TTaviConditionNot>();
  negated->child = std::move(plavik_leaf);
  tree.children.push_back(std::move(mrv_leaf));
  tree.children.push_back(std::move(negated));
  for (TForeignEventTable* table : std::vector<TForeignEventTable*>{&mrv, &plavik}) table->Clear();
  tree.RegisterMrvEvent(mrv);
  tree.RegisterPlavikEvent(plavik);
  mrv.Rebuild();
  plavik.Rebuild();
  tree.BindMrvEventState(mrv);
  tree.BindPlavikEventState(plavik);
  EXPECT_EQ(mrv_view->state, mrv.StateCell("", "E"));
  EXPECT_EQ(plavik_view->state, plavik.StateCell("", "E"));
  const TTaviEventStateUpdate started{"Any", u"E", 0};
  mrv.SetStates(1, &started);
  EXPECT_TRUE(mrv_view->Evaluate(kNoCallbacks));
  EXPECT_FALSE(plavik_view->Evaluate(kNoCallbacks));
  // started in one product, unknown in the other: and(active, not(active)) holds
  EXPECT_TRUE(tree.Evaluate(kNoCallbacks));
}

TEST(ConditionNodes, ClonesAreIndependentAndCollectInOrder) {
  auto source = std::make_unique<TTaviConditionOr>();
  auto negated = std::make_unique<TTaviConditionNot>();
  negated->child = Leaf<TTaviConditionInputContactOpen>("$Door");
  source->children.push_back(std::move(negated));
  source->children.emplace_back();
  auto foreign = std::make_unique<TTaviConditionPlavikEventInactive>();
  foreign->server = "$Srv";
  foreign->event = "$Ev/$door";
  source->children.push_back(std::move(foreign));

  TTaviConditionNode clone = source->Clone();
  source.reset();
  auto& copy = static_cast<TTaviConditionOr&>(*clone);
  ASSERT_EQ(copy.children.size(), 2u);  // the null entry is not copied
  TTaviConditionInstance instance;
  instance["door"] = "5";
  clone->Resolve(kNoCallbacks, instance);
  auto& leaf = static_cast<TTaviResourceLeaf&>(*static_cast<TTaviConditionNot&>(*copy.children[0]).child);
  EXPECT_EQ(leaf.name, "5");

  TTaviConditionNode second = clone->Clone();
  ConditionParameterSet set;
  second->CollectParameters(set);
  EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), (std::vector<std::string>{"Ev", "Srv"}));
  EXPECT_TRUE(second->Evaluate(kNoCallbacks));  // not over an unbound leaf
}

TEST(ConditionRecords, CopiesShareNoNodeOrAction) {
  TTaviConditionTemplate source;
  source.name = "T";
  source.start_by = Leaf<TTaviConditionInputContactOpen>("$c");
  source.on_start.push_back(std::make_unique<TTaviConditionAction>("OpenContact($c)", 5));
  source.on_start.emplace_back();
  source.active = true;
  source.enabled = false;
  TTaviConditionInstance instance;
  instance.name = "I";
  instance["c"] = "1";
  source.AppendInstance(instance);

  TTaviConditionTemplates copies{source};
  copies = TTaviConditionTemplates{source, source};
  const TTaviConditionTemplate& copy = copies[1];
  EXPECT_NE(copy.start_by.get(), source.start_by.get());
  ASSERT_EQ(copy.on_start.size(), 1u);
  EXPECT_NE(copy.on_start[0].get(), source.on_start[0].get());
  EXPECT_EQ(copy.on_start[0]->delay, 5u);
  EXPECT_TRUE(copy.active);
  EXPECT_FALSE(copy.enabled);
  ASSERT_EQ(copy.instance_conditions.size(), 1u);
  EXPECT_EQ(copy.instance_conditions[0].name, "I");
  EXPECT_NE(copy.instance_conditions[0].start_by.get(), source.instance_conditions[0].start_by.get());
  EXPECT_EQ(copy.instances[0].at("C"), "1");

  TTaviConditionCondition& self = copies[0];
  self = copies[0];
  EXPECT_TRUE(self.start_by);
}

}  // namespace
