// The record lists of a setup: entry lists handed out by GUID, action
// entries, quality profiles by order, the records of a list by "Order", and
// the steps every record setter takes (located or created, the first free
// order for -1, the values in their order).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

class RecordingReceiver : public TPlxGuidListReceiver {
 public:
  void BeginList() override { ++begins; }
  void AddGuid(const Guid& guid) override { guids.push_back(guid); }
  int begins = 0;
  std::vector<Guid> guids;
};

// The texts the callback was given, with the length it was told.
struct TextSink {
  static void Take(void* user, const char16_t* text, int32_t length) {
    auto* sink = static_cast<TextSink*>(user);
    sink->texts.emplace_back(text, static_cast<size_t>(length));
    sink->lengths.push_back(length);
  }
  std::vector<std::u16string> texts;
  std::vector<int32_t> lengths;
};

class SetupRecordListsTest : public SetupTest {
 protected:
  int32_t NodeCount() { return setup->NodeIndex().Count(); }
};

// The setters whose list holds "Order": each makes an entry of its parent's
// list (or a record of its path) with the order given.
struct OrderedSetter {
  const char* label;
  const char* parent_path;  // null: a top-level list
  const char* list;         // the list's name below the parent, or its path
  std::function<TPlxSetupResult(CPlxCommonRegistry&, const Guid&, Guid&, int32_t&)> set;
};

const OrderedSetter kOrderedSetters[] = {
    {"rules", nullptr, "/System/BehaviouralRules",
     [](CPlxCommonRegistry& s, const Guid&, Guid& g, int32_t& o) { return s.SetBehaviouralRuleSettings(g, o, u"r"); }},
    {"reactions", "/System/BehaviouralRules", "Reactions",
     [](CPlxCommonRegistry& s, const Guid& p, Guid& g, int32_t& o) {
       return s.SetBehaviouralRuleReactionSettings(p, g, 1, o, u"a");
     }},
    {"events", nullptr, "/System/Events",
     [](CPlxCommonRegistry& s, const Guid&, Guid& g, int32_t& o) {
       TPlxEventSettings settings{};
       settings.Size = sizeof settings;
       settings.Order = o;
       const TPlxSetupResult result = s.SetEventSettings(g, settings, u"e", u"", u"", u"");
       o = settings.Order;
       return result;
     }},
    {"recording tasks", "/System/Events", "RecordingTasks",
     [](CPlxCommonRegistry& s, const Guid& p, Guid& g, int32_t& o) {
       return s.SetRecordingTaskSettings(p, g, o, 0, 0, u"t");
     }},
    {"on-start actions", "/System/Events", "OnStart",
     [](CPlxCommonRegistry& s, const Guid& p, Guid& g, int32_t& o) {
       return s.SetEventOnStartActionSettings(p, g, o, u"a");
     }},
    {"on-stop actions", "/System/Events", "OnStop",
     [](CPlxCommonRegistry& s, const Guid& p, Guid& g, int32_t& o) {
       return s.SetEventOnStopActionSettings(p, g, o, u"a");
     }},
};

TEST_F(SetupRecordListsTest, MinusOneTakesTheFirstFreeOrder) {
  for (const OrderedSetter& setter : kOrderedSetters) {
    SCOPED_TRACE(setter.label);
    setup->Clear();
    const Guid parent = setter.parent_path != nullptr ? NewRecord(setter.parent_path) : Guid{};
    const auto list_node = [&] {
      return setter.parent_path != nullptr ? Node(parent)->FindSubNode(setter.list) : setup->GetNode(setter.list);
    };

    // The first in an empty list gets 0.
    Guid first = NewRecordGuid;
    int32_t order = -1;
    ASSERT_EQ(setter.set(*setup, parent, first, order), srOk);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(Node(first)->ReadInt32("Order"), 0);
    EXPECT_EQ(Node(first)->Parent(), list_node());

    // With 0, 1 and 3 taken the next is 2, written back and stored.
    for (const int32_t taken : {3, 1}) {
      Guid entry = NewRecordGuid;
      int32_t given = taken;
      ASSERT_EQ(setter.set(*setup, parent, entry, given), srOk);
      EXPECT_EQ(given, taken);
    }
    Guid next = NewRecordGuid;
    order = -1;
    ASSERT_EQ(setter.set(*setup, parent, next, order), srOk);
    EXPECT_EQ(order, 2);
    EXPECT_EQ(Node(next)->ReadInt32("Order"), 2);
    EXPECT_EQ(list_node()->SubNodeCount(), 4);

    // The list's other records count, whatever their "Order" type; a
    // record without one does not.
    list_node()->CreateSubNodeAutoName();
    list_node()->SubNode(1)->WriteInt8("Order", 4);
    order = -1;
    Guid last = NewRecordGuid;
    ASSERT_EQ(setter.set(*setup, parent, last, order), srOk);
    EXPECT_EQ(order, 3);
  }
}

TEST_F(SetupRecordListsTest, RewritingTheSameValuesLeavesTheMarksClear) {
  Guid rule = NewRecordGuid;
  int32_t order = -1;
  ASSERT_EQ(setup->SetBehaviouralRuleSettings(rule, order, u"Rule"), srOk);
  Guid reaction = NewRecordGuid;
  int32_t reaction_order = 4;
  ASSERT_EQ(setup->SetBehaviouralRuleReactionSettings(rule, reaction, 2, reaction_order, u"act"), srOk);
  setup->Root()->ClearModified();

  ASSERT_EQ(setup->SetBehaviouralRuleSettings(rule, order, u"Rule"), srOk);
  ASSERT_EQ(setup->SetBehaviouralRuleReactionSettings(rule, reaction, 2, reaction_order, u"act"), srOk);
  EXPECT_FALSE(setup->Root()->Modified());
  EXPECT_FALSE(setup->Root()->SubNodeModified());

  ASSERT_EQ(setup->SetBehaviouralRuleReactionSettings(rule, reaction, 3, reaction_order, u"act"), srOk);
  EXPECT_TRUE(Node(reaction)->Modified());
  EXPECT_FALSE(Node(rule)->Modified());
}

// Every setter's answers when its record or its parent is unknown: nothing
// is made and the caller's GUID stays.
TEST_F(SetupRecordListsTest, UnknownRecordsAndParentsGiveTheirCodes) {
  TPlxMediaTask task{};
  using Setter = std::function<TPlxSetupResult(const Guid& parent, Guid& entry)>;
  struct Case {
    const char* label;
    Setter set;
    TPlxSetupResult parent_code;  // srOk: no parent
    TPlxSetupResult entry_code;
  };
  int32_t order = -1;
  const Case cases[] = {
      {"rule", [&](const Guid&, Guid& g) { return setup->SetBehaviouralRuleSettings(g, order, u"n"); }, srOk,
       srRuleNotFound},
      {"reaction",
       [&](const Guid& p, Guid& g) { return setup->SetBehaviouralRuleReactionSettings(p, g, 1, order, u"v"); },
       srRuleNotFound, srReactionNotFound},
      {"trigger", [&](const Guid& p, Guid& g) { return setup->SetBehaviouralRuleTriggerSettings(p, g, 1, u"v"); },
       srRuleNotFound, srTriggerNotFound},
      {"recording task",
       [&](const Guid& p, Guid& g) { return setup->SetRecordingTaskSettings(p, g, order, 0, 0, u"n"); },
       srEventNotFound, srRecordingTaskNotFound},
      {"recording channel",
       [&](const Guid& p, Guid& g) { return setup->SetRecordingChannelSettings(p, g, NoneGuid, 0, false, 0, task); },
       srRecordingTaskNotFound, srRecordingChannelNotFound},
      {"start by", [&](const Guid& p, Guid& g) { return setup->SetEventStartByActionSettings(p, g, u"v"); },
       srEventNotFound, srStartByNotFound},
      {"stop by", [&](const Guid& p, Guid& g) { return setup->SetEventStopByActionSettings(p, g, u"v"); },
       srEventNotFound, srStopByNotFound},
      {"on start", [&](const Guid& p, Guid& g) { return setup->SetEventOnStartActionSettings(p, g, order, u"v"); },
       srEventNotFound, srOnStartNotFound},
      {"on stop", [&](const Guid& p, Guid& g) { return setup->SetEventOnStopActionSettings(p, g, order, u"v"); },
       srEventNotFound, srOnStopNotFound},
  };
  const Guid unknown = TestGuid(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int32_t before = NodeCount();
    Guid entry = unknown;
    order = -1;
    EXPECT_EQ(c.set(unknown, entry), c.entry_code);
    EXPECT_EQ(entry, unknown);
    if (c.parent_code != srOk) {
      entry = NewRecordGuid;
      EXPECT_EQ(c.set(unknown, entry), c.parent_code);
      EXPECT_EQ(entry, NewRecordGuid);
    }
    EXPECT_EQ(order, -1);
    EXPECT_EQ(NodeCount(), before);
  }
}

TEST_F(SetupRecordListsTest, NameHeldByASubNodeStopsTheRuleAfterItsOrder) {
  Guid rule = NewRecordGuid;
  int32_t order = 5;
  ASSERT_EQ(setup->SetBehaviouralRuleSettings(rule, order, u"Rule"), srOk);
  Node(rule)->DeleteValue("Name");
  Node(rule)->CreateSubNode("Name");
  order = 6;
  ExpectRegistryError([&] { setup->SetBehaviouralRuleSettings(rule, order, u"Other"); }, 4,
                      "Invalid value name. Node of same name exists.");
  EXPECT_EQ(Node(rule)->ReadInt32("Order"), 6);

  // A null text is refused before anything is made.
  const int32_t before = NodeCount();
  Guid fresh = NewRecordGuid;
  EXPECT_THROW(setup->SetBehaviouralRuleSettings(fresh, order, nullptr), ZantorException);
  EXPECT_EQ(fresh, NewRecordGuid);
  EXPECT_EQ(NodeCount(), before);
}

TEST_F(SetupRecordListsTest, RuleEntriesHoldTheirValues) {
  Guid rule = NewRecordGuid;
  int32_t order = -1;
  ASSERT_EQ(setup->SetBehaviouralRuleSettings(rule, order, u"Rule"), srOk);
  EXPECT_EQ(Node(rule)->Parent()->PathName(), "/System/BehaviouralRules");
  EXPECT_EQ(Node(rule)->FindValue("Name")->Type(), ntWideString);

  Guid trigger = NewRecordGuid;
  ASSERT_EQ(setup->SetBehaviouralRuleTriggerSettings(rule, trigger, 7, u"trigger text"), srOk);
  const TPlxRegNode* entry = Node(trigger);
  EXPECT_EQ(entry->Parent()->PathName(), Node(rule)->PathName() + "/Trigger");
  EXPECT_EQ(entry->ValueCount(), 2);
  EXPECT_EQ(entry->ReadInt32("Type"), 7);
  EXPECT_EQ(entry->ReadWideStringValue("Value"), u"trigger text");
  EXPECT_EQ(entry->FindValue("Value")->Type(), ntWideString);

  // An existing entry is found by its GUID alone.
  ASSERT_EQ(setup->SetBehaviouralRuleTriggerSettings(TestGuid(9), trigger, 8, u"other"), srOk);
  EXPECT_EQ(entry->ReadInt32("Type"), 8);
}

// The list exports: an unknown parent gives the list's code, a parent
// without the list node 1; entries come by the list's order value, equal
// values in child order and entries without it left out.
TEST_F(SetupRecordListsTest, EntryListsOfTheRecordExports) {
  using Lister = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, TPlxGuidListReceiver&);
  struct Case {
    const char* label;
    Lister list;
    const char* list_name;
    const char* order_name;
    TPlxSetupResult not_found;
  };
  const Case cases[] = {
      {"reactions", &CPlxCommonRegistry::GetBehaviouralRuleReactions, "Reactions", "Order", srRuleNotFound},
      {"recording tasks", &CPlxCommonRegistry::GetRecordingTasks, "RecordingTasks", "Order", srEventNotFound},
      {"on start", &CPlxCommonRegistry::GetEventOnStartActions, "OnStart", "Order", srEventNotFound},
      {"on stop", &CPlxCommonRegistry::GetEventOnStopActions, "OnStop", "Order", srEventNotFound},
      {"alarm channels", &CPlxCommonRegistry::GetAlarmMediaChannels, "Channels", "Order", srAlarmNotFound},
      {"alternates", &CPlxCommonRegistry::GetAlarmPushAlternateConnections, "Alternates", "Order", srMissing},
      {"COM ports", &CPlxCommonRegistry::GetTCClientCOMPorts, "Ports", "SerPortNumber", srMissing},
      {"COM port cameras", &CPlxCommonRegistry::GetTCClientCOMPortChannels, "Cameras", "LocalID", srMissing},
      {"activate by", &CPlxCommonRegistry::GetBlockingFilterActivateByList, "ActivateBy", "Order",
       srBlockingFilterNotFound},
      {"deactivate by", &CPlxCommonRegistry::GetBlockingFilterDeactivateByList, "DeactivateBy", "Order",
       srBlockingFilterNotFound},
      {"filter actions", &CPlxCommonRegistry::GetBlockingFilterFilterActions, "FilterActions", "Order",
       srBlockingFilterNotFound},
      {"tour positions", &CPlxCommonRegistry::GetTourPositionList, "Positions", "Order", srTourNotFound},
      {"cycle channels", &CPlxCommonRegistry::GetCycleChannelList, "Channels", "Order", srCycleNotFound},
      {"main ticks", &CPlxCommonRegistry::GetTimerMainTickList, "OnMainTick", "Order", srTimerNotFound},
      {"embedded ticks", &CPlxCommonRegistry::GetTimerEmbeddedTickList, "OnEmbeddedTick", "Order", srTimerNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Guid parent = NewRecord("/Records");
    RecordingReceiver unknown;
    EXPECT_EQ((setup.Get()->*c.list)(TestGuid(9), unknown), c.not_found);
    RecordingReceiver absent;
    EXPECT_EQ((setup.Get()->*c.list)(parent, absent), srMissing);
    EXPECT_EQ(unknown.begins + absent.begins, 0);

    // A, B, C with 5, 2, 5; D without the value; E with "Order" only.
    TPlxRegNode* list = Node(parent)->CreateSubNode(c.list_name);
    std::vector<Guid> made;
    for (const int value : {5, 2, 5, -1, -2}) {
      TPlxRegNode* entry = list->CreateSubNodeAutoName();
      if (value >= 0) entry->WriteInt32(c.order_name, value);
      if (value == -2) entry->WriteInt32("Order", 0);
      made.push_back(entry->NodeGuid());
    }
    RecordingReceiver listed;
    EXPECT_EQ((setup.Get()->*c.list)(parent, listed), srOk);
    EXPECT_EQ(listed.begins, 1);
    std::vector<Guid> expected{made[1], made[0], made[2]};
    if (std::string(c.order_name) == "Order") expected.insert(expected.begin(), made[4]);
    EXPECT_EQ(listed.guids, expected);
  }
}

TEST_F(SetupRecordListsTest, SecondUsersAreTheLinkTargetsLeadingToANode) {
  const Guid user = NewRecord("/System/UserList");
  const Guid second = NewRecord("/System/UserList");
  const Guid third = NewRecord("/System/UserList");
  const Guid gone = NewRecord("/System/UserList");
  const Guid dropped = NewRecord("/System/UserList");
  RecordingReceiver before;
  EXPECT_EQ(setup->GetSecondUsers(user, before), srMissing);
  EXPECT_EQ(setup->GetSecondUsers(TestGuid(9), before), srUserNotFound);
  EXPECT_EQ(before.begins, 0);

  TPlxRegNode* list = Node(user)->CreateSubNode("SecondUserList");
  RecordingReceiver empty;
  EXPECT_EQ(setup->GetSecondUsers(user, empty), srOk);
  EXPECT_EQ(empty.begins, 1);
  EXPECT_TRUE(empty.guids.empty());

  // In value order (by name), whatever the integrity; a nulled link, a
  // deleted one, a link to an unknown GUID and a value that is no link are
  // left out.
  list->CreateLink("b", Node(second), pliStrictIntegrity);
  list->CreateLink("a", Node(third), pliDeleteNode);
  list->CreateLink("c", Node(gone), pliSetLinkNull);
  list->CreateLink("d", Node(dropped), pliDeleteLink);
  const Guid stranger = TestGuid(9);
  list->CreateLink("e", &stranger, pliSetLinkNull);
  list->WriteInt32("f", 1);
  for (const Guid& deleted : {gone, dropped}) ASSERT_TRUE(setup->DeleteNode(Node(deleted)->PathName().c_str()));
  EXPECT_NE(list->FindValue("c"), nullptr);

  RecordingReceiver listed;
  EXPECT_EQ(setup->GetSecondUsers(user, listed), srOk);
  EXPECT_EQ(listed.guids, (std::vector<Guid>{third, second}));
}

TEST_F(SetupRecordListsTest, TemplatesOfEachKindBelowIASSettings) {
  Guid channel = NewMediaChannelGuid;
  ASSERT_EQ(setup->SetMediaChannelSettings(channel, 1, true, u"c", u""), srOk);
  RecordingReceiver none;
  const int32_t before = NodeCount();
  // Another kind is refused before the tree is looked at.
  for (const int32_t kind : {5, -1, 7}) {
    EXPECT_EQ(setup->GetIASTemplates(channel, kind, none), srInvalidKind);
    EXPECT_EQ(setup->GetIASTemplates(TestGuid(9), kind, none), srInvalidKind);
  }
  EXPECT_EQ(setup->GetIASTemplates(TestGuid(9), 0, none), srMediaChannelNotFound);
  EXPECT_EQ(setup->GetIASTemplates(channel, 0, none), srAnalysisNodeNotFound);
  EXPECT_EQ(NodeCount(), before);

  TPlxRegNode* settings = Node(channel)->CreateSubNode("IASSettings");
  const struct {
    int32_t kind;
    const char* name;
  } kinds[] = {{0, "AD"}, {1, "VMD"}, {2, "SourcePrivacyMasking"}, {3, "SV"}, {4, "ObsilaVMX"}, {6, "PrivacyMasking"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(setup->GetIASTemplates(channel, kind.kind, none), srMissing);
    TPlxRegNode* list = settings->CreateSubNode(kind.name);
    TPlxRegNode* later = list->CreateSubNodeAutoName();
    later->WriteInt32("Order", 9);
    TPlxRegNode* sooner = list->CreateSubNodeAutoName();
    sooner->WriteInt32("Order", kind.kind);
    RecordingReceiver listed;
    EXPECT_EQ(setup->GetIASTemplates(channel, kind.kind, listed), srOk);
    EXPECT_EQ(listed.guids, (std::vector<Guid>{sooner->NodeGuid(), later->NodeGuid()}));
  }
  EXPECT_EQ(none.begins, 0);
}

TEST_F(SetupRecordListsTest, ActionEntriesAreReadWholeOrNotAtAll) {
  const Guid rule = NewRecord("/System/BehaviouralRules");
  TPlxRegNode* trigger = Node(rule)->GetSubNode("Trigger", true)->CreateSubNodeAutoName();
  trigger->WriteWideString("Value", u"on input");
  int32_t type = 77;
  int32_t order = 88;
  TextSink sink;
  EXPECT_EQ(setup->GetBehaviouralRuleTriggerSettings(trigger->NodeGuid(), &type, &TextSink::Take, &sink), srMissing);
  EXPECT_TRUE(sink.texts.empty());
  EXPECT_EQ(type, 77);
  // Without the type output "Type" is not needed.
  EXPECT_EQ(setup->GetBehaviouralRuleTriggerSettings(trigger->NodeGuid(), nullptr, &TextSink::Take, &sink), srOk);
  EXPECT_EQ(sink.texts, (std::vector<std::u16string>{u"on input"}));

  // "Value" with a surrogate pair: its length counts UTF-16 units.
  TPlxRegNode* reaction = Node(rule)->GetSubNode("Reactions", true)->CreateSubNodeAutoName();
  reaction->WriteInt16("Type", -3);
  reaction->WriteInt64("Order", (int64_t(1) << 32) + 6);
  const std::u16string text = u"a\U0001F600b";
  reaction->WriteWideString("Value", text.c_str());
  TextSink reaction_sink;
  EXPECT_EQ(setup->GetBehaviouralRuleReactionSettings(reaction->NodeGuid(), &type, &order, &TextSink::Take,
                                                      &reaction_sink),
            srOk);
  EXPECT_EQ(type, -3);
  EXPECT_EQ(order, 6);
  EXPECT_EQ(reaction_sink.texts, (std::vector<std::u16string>{text}));
  EXPECT_EQ(reaction_sink.lengths, (std::vector<int32_t>{4}));
  // A narrow "Value" is converted; no callback is no error.
  reaction->WriteString("Value", "narrow \xC3\xA4");
  EXPECT_EQ(setup->GetBehaviouralRuleReactionSettings(reaction->NodeGuid(), nullptr, nullptr, &TextSink::Take,
                                                      &reaction_sink),
            srOk);
  EXPECT_EQ(reaction_sink.texts.back(), u"narrow \u00E4");
  EXPECT_EQ(setup->GetBehaviouralRuleReactionSettings(reaction->NodeGuid(), &type, &order, nullptr, nullptr), srOk);

  // A value of another type raises before any output is written.
  reaction->WriteString("Type", "3");
  type = 77;
  order = 88;
  ExpectRegistryError(
      [&] {
        setup->GetBehaviouralRuleReactionSettings(reaction->NodeGuid(), &type, &order, &TextSink::Take,
                                                  &reaction_sink);
      },
      5, "Cannot cast a value of ntString to ntInt32 during read.");
  reaction->WriteInt32("Type", 3);
  reaction->WriteInt32("Value", 3);
  ExpectRegistryError(
      [&] {
        setup->GetBehaviouralRuleReactionSettings(reaction->NodeGuid(), &type, &order, &TextSink::Take,
                                                  &reaction_sink);
      },
      5, "Cannot cast a value of ntInt32 to ntWideString during read.");
  EXPECT_EQ(type, 77);
  EXPECT_EQ(order, 88);
  EXPECT_EQ(reaction_sink.texts.size(), 2u);

  // Each reader's code for an unknown entry, and the values it needs.
  using Reader = std::function<TPlxSetupResult(const Guid&)>;
  const struct {
    const char* label;
    Reader read;
    TPlxSetupResult not_found;
    bool needs_type;
    bool needs_order;
  } readers[] = {
      {"reaction",
       [&](const Guid& g) { return setup->GetBehaviouralRuleReactionSettings(g, &type, &order, nullptr, nullptr); },
       srReactionNotFound, true, true},
      {"trigger", [&](const Guid& g) { return setup->GetBehaviouralRuleTriggerSettings(g, &type, nullptr, nullptr); },
       srTriggerNotFound, true, false},
      {"on start", [&](const Guid& g) { return setup->GetEventOnStartActionSettings(g, &order, nullptr, nullptr); },
       srOnStartNotFound, false, true},
      {"on stop", [&](const Guid& g) { return setup->GetEventOnStopActionSettings(g, &order, nullptr, nullptr); },
       srOnStopNotFound, false, true},
      {"filter entry",
       [&](const Guid& g) { return setup->GetBlockingFilterActionSettings(g, &type, &order, nullptr, nullptr); },
       srBlockingFilterEntryNotFound, true, true},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.label);
    EXPECT_EQ(reader.read(TestGuid(9)), reader.not_found);
    TPlxRegNode* entry = Node(rule)->GetSubNode("Entries", true)->CreateSubNodeAutoName();
    entry->WriteWideString("Type", u"not read");
    entry->WriteWideString("Order", u"not read");
    if (reader.needs_type) entry->WriteInt32("Type", 1);
    if (reader.needs_order) entry->WriteInt32("Order", 2);
    EXPECT_EQ(reader.read(entry->NodeGuid()), srMissing);
    entry->WriteWideString("Value", u"v");
    EXPECT_EQ(reader.read(entry->NodeGuid()), srOk);
  }
}

TEST_F(SetupRecordListsTest, QualityProfilesByOrder) {
  RecordingReceiver absent;
  EXPECT_EQ(setup->GetVideoQualityProfiles(absent), srMissing);
  EXPECT_EQ(setup->GetAudioQualityProfiles(absent), srMissing);
  EXPECT_EQ(absent.begins, 0);
  std::vector<Guid> video;
  for (const int32_t order : {201, 200, 202}) {
    Guid profile = NewVideoProfileGuid;
    int32_t given = order;
    ASSERT_EQ(setup->SetQualityProfileSettings(profile, given, u"v", u""), srOk);
    video.push_back(profile);
  }
  Guid audio = NewAudioProfileGuid;
  int32_t audio_order = 200;
  ASSERT_EQ(setup->SetQualityProfileSettings(audio, audio_order, u"a", u""), srOk);
  RecordingReceiver videos;
  EXPECT_EQ(setup->GetVideoQualityProfiles(videos), srOk);
  EXPECT_EQ(videos.guids, (std::vector<Guid>{video[1], video[0], video[2]}));
  RecordingReceiver audios;
  EXPECT_EQ(setup->GetAudioQualityProfiles(audios), srOk);
  EXPECT_EQ(audios.guids, (std::vector<Guid>{audio}));
}

TEST_F(SetupRecordListsTest, CollectRecordsByOrder) {
  std::vector<Guid> guids{TestGuid(1)};
  EXPECT_EQ(setup->CollectRecordsByOrder(kEvents, kNoParent, guids), srMissing);
  EXPECT_EQ(setup->CollectRecordsByOrder(kEventOnStart, TestGuid(9), guids), srEventNotFound);
  EXPECT_EQ(setup->CollectRecordsByOrder(kPushTargetAlternates, TestGuid(9), guids), srMissing);
  EXPECT_EQ(setup->CollectRecordsByOrder(kFilterActions, TestGuid(9), guids), srBlockingFilterNotFound);
  const Guid event = NewRecord("/System/Events");
  EXPECT_EQ(setup->CollectRecordsByOrder(kEventStartBy, event, guids), srMissing);

  // An ordered list by "Order", equal values in child order; an unordered
  // one in child order with every entry.
  TPlxRegNode* on_start = Node(event)->CreateSubNode("OnStart");
  TPlxRegNode* start_by = Node(event)->CreateSubNode("StartBy");
  std::vector<Guid> ordered, plain;
  for (const int32_t order : {3, 1, 3}) {
    TPlxRegNode* entry = on_start->CreateSubNodeAutoName();
    entry->WriteInt32("Order", order);
    ordered.push_back(entry->NodeGuid());
    TPlxRegNode* condition = start_by->CreateSubNodeAutoName();
    condition->WriteInt32("Order", order);
    plain.push_back(condition->NodeGuid());
  }
  on_start->CreateSubNodeAutoName();
  EXPECT_EQ(setup->CollectRecordsByOrder(kEventOnStart, event, guids), srOk);
  EXPECT_EQ(guids, (std::vector<Guid>{ordered[1], ordered[0], ordered[2]}));
  EXPECT_EQ(setup->CollectRecordsByOrder(kEventStartBy, event, guids), srOk);
  EXPECT_EQ(guids, plain);
  EXPECT_EQ(setup->CollectRecordsByOrder(kEvents, kNoParent, guids), srOk);
  EXPECT_TRUE(guids.empty());
}

// The parent is looked up under the lock: a thread that holds it while it
// makes the parent is seen to have made it.
TEST_F(SetupRecordListsTest, ListingLooksUpTheParentUnderTheLock) {
  for (uint32_t round = 0; round < 20; ++round) {
    const Guid parent = TestGuid(100 + round);
    std::atomic<bool> started{false};
    TPlxSetupResult result = srOk;
    RecordingReceiver listed;
    std::thread lister;
    {
      const auto guard = setup->LockSetup();
      lister = std::thread([&] {
        started = true;
        result = setup->GetEventOnStartActions(parent, listed);
      });
      while (!started) std::this_thread::yield();
      std::this_thread::yield();
      TPlxRegNode* event = setup->GetNode("/System/Events", true)->CreateSubNodeAutoName(nullptr, &parent);
      event->CreateSubNode("OnStart");
    }
    lister.join();
    EXPECT_EQ(result, srOk) << round;
    EXPECT_EQ(listed.begins, 1);
  }
}

}  // namespace
}  // namespace Zantor
