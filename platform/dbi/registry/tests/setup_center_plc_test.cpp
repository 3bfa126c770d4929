// CenterPLC records (servers, tours, cycles, timers, filters and their list
// entries) and the DLS/DSS settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

class SetupCenterPLCTest : public SetupTest {
 protected:
  Guid NewTour(const char16_t* name) {
    Guid tour = NewRecordGuid;
    const int64_t id = 1;
    EXPECT_EQ(setup->SetTourSettings(tour, name, u"", &id, 10, true), srOk);
    return tour;
  }

  Guid NewFilter(const char16_t* name) {
    Guid filter = NewFilterGuid;
    int64_t id = 0;
    EXPECT_EQ(setup->SetFilterSettings(filter, name, u"", &id), srOk);
    return filter;
  }

  Guid NewChannel() {
    Guid channel = NewMediaChannelGuid;
    EXPECT_EQ(setup->SetMediaChannelSettings(channel, 1, true, u"C", u""), srOk);
    return channel;
  }

  int32_t NodeCount() { return setup->NodeIndex().Count(); }
};

TEST_F(SetupCenterPLCTest, RecordsHoldTheirValuesAndTextsAreNotMeasured) {
  const std::u16string long_text(300, u'x');
  const int64_t tour_id = 0x100000002;
  Guid tour = NewRecordGuid;
  ASSERT_EQ(setup->SetTourSettings(tour, long_text.c_str(), u"", &tour_id, 15, true), srOk);
  Guid cycle = NewRecordGuid;
  const int64_t cycle_id = -3;
  ASSERT_EQ(setup->SetCycleSettings(cycle, u"C", u"D", &cycle_id, 20, false), srOk);
  Guid timer = NewRecordGuid;
  const int64_t timer_id = 7;
  ASSERT_EQ(setup->SetTimerSettings(timer, u"T", u"", &timer_id, 1, 2, 3, true, false), srOk);

  const struct {
    Guid record;
    const char* path;
    const char* name;
    TPlxRegNodeType type;
    int64_t value;
  } values[] = {
      {tour, "/System/CenterPLC/Tour/0000", "TourID", ntInt64, 0x100000002},
      {tour, nullptr, "DwellTime", ntInt32, 15},
      {tour, nullptr, "IsActive", ntBool, 1},
      {cycle, "/System/CenterPLC/Cycle/0000", "CycleID", ntInt64, -3},
      {cycle, nullptr, "CycleTime", ntInt32, 20},
      {cycle, nullptr, "IsActive", ntBool, 0},
      {timer, "/System/CenterPLC/Timer/0000", "TimerID", ntInt64, 7},
      {timer, nullptr, "TimerType", ntInt32, 1},
      {timer, nullptr, "MainTickOn", ntInt32, 2},
      {timer, nullptr, "EmbeddedTickOn", ntInt32, 3},
      {timer, nullptr, "IsActive", ntBool, 1},
      {timer, nullptr, "MainTickOnStart", ntBool, 0},
  };
  for (const auto& value : values) {
    SCOPED_TRACE(value.name);
    if (value.path != nullptr) {
      EXPECT_EQ(Node(value.record)->PathName(), value.path);
    }
    ASSERT_NE(Node(value.record)->FindValue(value.name), nullptr);
    EXPECT_EQ(Node(value.record)->FindValue(value.name)->Type(), value.type);
    const TPlxRegNode* record = Node(value.record);
    EXPECT_EQ(value.type == ntBool ? record->ReadBool(value.name) : record->ReadInt64(value.name), value.value);
  }
  EXPECT_EQ(Node(tour)->ReadWideStringValue("Name"), long_text);
  EXPECT_EQ(Node(cycle)->ReadWideStringValue("Description"), u"D");
  EXPECT_EQ(Node(tour)->ValueCount(), 5);
  EXPECT_EQ(Node(timer)->ValueCount(), 8);

  // Unknown GUIDs give the record's code; null texts and IDs raise before
  // anything is made.
  const int32_t nodes = NodeCount();
  Guid unknown = TestGuid(1);
  EXPECT_EQ(setup->SetTourSettings(unknown, u"", u"", &tour_id, 0, false), srTourNotFound);
  EXPECT_EQ(setup->SetCycleSettings(unknown, u"", u"", &tour_id, 0, false), srCycleNotFound);
  EXPECT_EQ(setup->SetTimerSettings(unknown, u"", u"", &tour_id, 0, 0, 0, false, false), srTimerNotFound);
  Guid fresh = NewRecordGuid;
  EXPECT_THROW(setup->SetTourSettings(fresh, u"", u"", nullptr, 0, false), ZantorException);
  EXPECT_THROW(setup->SetCycleSettings(fresh, nullptr, u"", &tour_id, 0, false), ZantorException);
  EXPECT_THROW(setup->SetTimerSettings(fresh, u"", u"", nullptr, 0, 0, 0, false, false), ZantorException);
  EXPECT_EQ(fresh, NewRecordGuid);
  EXPECT_EQ(NodeCount(), nodes);
}

TEST_F(SetupCenterPLCTest, LookupsByNameIgnoreLetterCase) {
  const Guid tour = NewTour(u"Tour1");
  Guid cycle = NewRecordGuid;
  const int64_t id = 1;
  setup->SetCycleSettings(cycle, u"Cycle1", u"", &id, 1, true);
  Guid timer = NewRecordGuid;
  setup->SetTimerSettings(timer, u"Timer1", u"", &id, 0, 0, 0, true, true);
  const Guid filter = NewFilter(u"Filter1");
  Guid server = NewRecordGuid;
  ASSERT_EQ(setup->SetCenterPLCServerSettings(server, u"Server1", u"host", u"login", "pw", true, NoneGuid, NoneGuid),
            srOk);

  using Lookup = std::function<bool(const char16_t*, Guid&)>;
  const struct {
    const char* label;
    Lookup lookup;
    const char16_t* name;
    Guid expected;
  } cases[] = {
      {"tour", [&](const char16_t* n, Guid& g) { return setup->GetTour(n, g); }, u"tour1", tour},
      {"cycle", [&](const char16_t* n, Guid& g) { return setup->GetCycle(n, g); }, u"CYCLE1", cycle},
      {"timer", [&](const char16_t* n, Guid& g) { return setup->GetTimer(n, g); }, u"timer1", timer},
      {"filter", [&](const char16_t* n, Guid& g) { return setup->GetFilter(n, g); }, u"Filter1", filter},
      {"server", [&](const char16_t* n, Guid& g) { return setup->GetCenterPLCServer(n, g); }, u"server1", server},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Guid found;
    EXPECT_TRUE(c.lookup(c.name, found));
    EXPECT_EQ(found, c.expected);
    found = TestGuid(9);
    EXPECT_FALSE(c.lookup(u"Other", found));
    EXPECT_EQ(found, TestGuid(9));
  }
  // The server is looked up by its alias, not by a name.
  Guid found;
  EXPECT_FALSE(setup->GetCenterPLCServer(u"host", found));
}

// The entry setters with an order: each makes an entry of its parent's list.
struct OrderedEntrySetter {
  const char* label;
  const char* list;
  TPlxSetupResult parent_not_found;
  TPlxSetupResult entry_not_found;
  std::function<TPlxSetupResult(CPlxCommonRegistry&, const Guid&, Guid&, int32_t&, const Guid&)> set;
};

const OrderedEntrySetter kOrderedEntrySetters[] = {
    {"tour positions", "Positions", srTourNotFound, srTourPositionNotFound,
     [](CPlxCommonRegistry& s, const Guid& p, Guid& e, int32_t& o, const Guid&) {
       return s.SetTourPositionSettings(p, e, o, 5);
     }},
    {"cycle channels", "Channels", srCycleNotFound, srCycleChannelNotFound,
     [](CPlxCommonRegistry& s, const Guid& p, Guid& e, int32_t& o, const Guid& channel) {
       return s.SetCycleChannelSettings(p, e, channel, o);
     }},
    {"main ticks", "OnMainTick", srTimerNotFound, srMainTickNotFound,
     [](CPlxCommonRegistry& s, const Guid& p, Guid& e, int32_t& o, const Guid&) {
       return s.SetTimerMainTickSettings(p, e, u"action", o);
     }},
    {"embedded ticks", "OnEmbeddedTick", srTimerNotFound, srEmbeddedTickNotFound,
     [](CPlxCommonRegistry& s, const Guid& p, Guid& e, int32_t& o, const Guid&) {
       return s.SetTimerEmbeddedTickSettings(p, e, u"action", o);
     }},
};

TEST_F(SetupCenterPLCTest, MinusOneTakesTheFirstFreeOrderOfTheList) {
  for (const OrderedEntrySetter& setter : kOrderedEntrySetters) {
    SCOPED_TRACE(setter.label);
    setup->Clear();
    const Guid channel = NewChannel();
    Guid parent = NewRecordGuid;
    setup->OpenRecord(parent, "/System/CenterPLC/Parent");
    for (const int32_t taken : {0, 3, 1}) {
      Guid entry = NewRecordGuid;
      int32_t order = taken;
      ASSERT_EQ(setter.set(*setup, parent, entry, order, channel), srOk);
      EXPECT_EQ(order, taken);
    }
    Guid entry = NewRecordGuid;
    int32_t order = -1;
    ASSERT_EQ(setter.set(*setup, parent, entry, order, channel), srOk);
    EXPECT_EQ(order, 2);
    TPlxRegNode* created = Node(entry);
    EXPECT_EQ(created->Parent()->Name(), std::string(setter.list));
    EXPECT_EQ(created->Parent()->Parent(), Node(parent));
    EXPECT_EQ(created->ReadInt32("Order"), 2);
    EXPECT_EQ(created->FindValue("Order")->Type(), ntInt32);
    EXPECT_EQ(created->Parent()->SubNodeCount(), 4);

    // The codes, with nothing made and the caller's values untouched.
    const int32_t nodes = setup->NodeIndex().Count();
    Guid fresh = NewRecordGuid;
    order = -1;
    EXPECT_EQ(setter.set(*setup, TestGuid(1), fresh, order, channel), setter.parent_not_found);
    EXPECT_EQ(fresh, NewRecordGuid);
    EXPECT_EQ(order, -1);
    Guid unknown = TestGuid(2);
    EXPECT_EQ(setter.set(*setup, parent, unknown, order, channel), setter.entry_not_found);
    EXPECT_EQ(setup->NodeIndex().Count(), nodes);
  }
}

TEST_F(SetupCenterPLCTest, EntriesHoldTheirValues) {
  const Guid tour = NewTour(u"T");
  Guid position = NewRecordGuid;
  int32_t order = 4;
  ASSERT_EQ(setup->SetTourPositionSettings(tour, position, order, 17), srOk);
  EXPECT_EQ(Node(position)->ReadInt32("Position"), 17);
  EXPECT_EQ(Node(position)->FindValue("Position")->Type(), ntInt32);

  // The media channel of a cycle channel is checked before the cycle.
  Guid cycle = NewRecordGuid;
  const int64_t id = 1;
  setup->SetCycleSettings(cycle, u"C", u"", &id, 1, true);
  const Guid channel = NewChannel();
  const int32_t nodes = setup->NodeIndex().Count();
  Guid entry = NewRecordGuid;
  EXPECT_EQ(setup->SetCycleChannelSettings(TestGuid(1), entry, TestGuid(2), order), srMediaChannelNotFound);
  EXPECT_EQ(setup->SetCycleChannelSettings(cycle, entry, NoneGuid, order), srMediaChannelNotFound);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
  order = 0;
  ASSERT_EQ(setup->SetCycleChannelSettings(cycle, entry, channel, order), srOk);
  EXPECT_EQ(Node(entry)->FindValue("MediaChannel")->Type(), ntLinkPliDeleteNode);
  EXPECT_EQ(Node(entry)->ReadLink("MediaChannel"), Node(channel));
  ASSERT_TRUE(setup->DeleteNode(Node(channel)->PathName().c_str()));
  EXPECT_EQ(setup->FindNode(entry), nullptr);

  Guid timer = NewRecordGuid;
  setup->SetTimerSettings(timer, u"T", u"", &id, 0, 0, 0, true, true);
  Guid tick = NewRecordGuid;
  ASSERT_EQ(setup->SetTimerMainTickSettings(timer, tick, u"@Action(1)", order), srOk);
  EXPECT_EQ(Node(tick)->ReadWideStringValue("Action"), u"@Action(1)");
  EXPECT_EQ(Node(tick)->FindValue("Action")->Type(), ntWideString);

  const Guid filter = NewFilter(u"F");
  Guid action = NewRecordGuid;
  ASSERT_EQ(setup->SetFilterActionSettings(filter, action, 0x123456789, u"Name"), srOk);
  EXPECT_EQ(Node(action)->PathName(), Node(filter)->PathName() + "/FilterActions/0000");
  EXPECT_EQ(Node(action)->FindValue("ActionID")->Type(), ntInt64);
  EXPECT_EQ(Node(action)->ReadInt64("ActionID"), 0x123456789);
  EXPECT_EQ(Node(action)->ReadWideStringValue("ActionName"), u"Name");
  EXPECT_EQ(Node(action)->FindValue("Order"), nullptr);
  Guid fresh = NewRecordGuid;
  EXPECT_EQ(setup->SetFilterActionSettings(TestGuid(3), fresh, 1, u"N"), srFilterNotFound);
  Guid unknown = TestGuid(4);
  EXPECT_EQ(setup->SetFilterActionSettings(filter, unknown, 1, u"N"), srFilterActionNotFound);
  EXPECT_THROW(setup->SetFilterActionSettings(filter, fresh, 1, nullptr), ZantorException);
}

TEST_F(SetupCenterPLCTest, FiltersAreNumberedByTheListCounter) {
  Guid first = NewFilterGuid;
  int64_t id = 50;
  ASSERT_EQ(setup->SetFilterSettings(first, u"A", u"a", &id), srOk);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Node(first)->PathName(), "/System/CenterPLC/Filter/0000");
  EXPECT_EQ(Node(first)->FindValue("FilterID")->Type(), ntInt64);
  EXPECT_EQ(Node(first)->ReadInt64("FilterID"), 1);
  Guid second = NewFilterGuid;
  ASSERT_EQ(setup->SetFilterSettings(second, u"B", u"", &id), srOk);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(Node(second)->ReadInt64("FilterID"), 2);
  const TPlxRegBase* counter = setup->GetNode("/System/CenterPLC/Filter")->FindValue("Counter");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Type(), ntGenerator);
  EXPECT_EQ(setup->GetNode("/System/CenterPLC/Filter")->ReadInt64("Counter"), 3);

  // An existing filter takes the caller's number; the counter stays.
  id = 9;
  Guid same = first;
  ASSERT_EQ(setup->SetFilterSettings(same, u"A2", u"", &id), srOk);
  EXPECT_EQ(same, first);
  EXPECT_EQ(Node(first)->ReadInt64("FilterID"), 9);
  EXPECT_EQ(Node(first)->ReadWideStringValue("Name"), u"A2");
  EXPECT_EQ(setup->GetNode("/System/CenterPLC/Filter")->ReadInt64("Counter"), 3);

  // NewRecordGuid is looked up like any GUID.
  const int32_t nodes = setup->NodeIndex().Count();
  Guid record = NewRecordGuid;
  EXPECT_EQ(setup->SetFilterSettings(record, u"C", u"", &id), srFilterNotFound);
  EXPECT_THROW(setup->SetFilterSettings(record, u"C", u"", nullptr), ZantorException);
  Guid fresh = NewFilterGuid;
  EXPECT_THROW(setup->SetFilterSettings(fresh, nullptr, u"", &id), ZantorException);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
}

TEST_F(SetupCenterPLCTest, ServerRecordsWriteUntilTheFirstRefusedText) {
  const Guid in = NewFilter(u"In");
  const Guid out = NewFilter(u"Out");
  const int32_t nodes = setup->NodeIndex().Count();

  // Unknown filters give 48 before anything is made.
  Guid server = NewRecordGuid;
  EXPECT_EQ(setup->SetCenterPLCServerSettings(server, u"A", u"H", u"L", "P", true, TestGuid(1), NoneGuid),
            srFilterNotFound);
  EXPECT_EQ(setup->SetCenterPLCServerSettings(server, u"A", u"H", u"L", "P", true, in, TestGuid(1)),
            srFilterNotFound);
  EXPECT_EQ(server, NewRecordGuid);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
  Guid unknown = TestGuid(2);
  EXPECT_EQ(setup->SetCenterPLCServerSettings(unknown, u"A", u"H", u"L", "P", true, NoneGuid, NoneGuid),
            srCenterPLCServerNotFound);

  ASSERT_EQ(setup->SetCenterPLCServerSettings(server, u"Alias", u"host", u"user", "secret", true, in, out), srOk);
  TPlxRegNode* record = Node(server);
  EXPECT_EQ(record->PathName(), "/System/CenterPLC/Server/0000");
  EXPECT_TRUE(setup->IsNodeOfKind(server, 15));
  EXPECT_EQ(record->ReadWideStringValue("ServerAlias"), u"Alias");
  EXPECT_EQ(record->FindValue("Login")->Type(), ntWideString);
  EXPECT_EQ(record->FindValue("Password")->Type(), ntString);
  std::string password;
  record->ReadString("Password", password);
  EXPECT_EQ(password, "secret");
  EXPECT_EQ(record->FindValue("InFilter")->Type(), ntLinkPliSetLinkNull);
  EXPECT_EQ(record->ReadLink("InFilter"), Node(in));
  EXPECT_EQ(record->ReadLink("OutFilter"), Node(out));
  EXPECT_TRUE(record->ReadBool("IsActive"));

  // NoneGuid removes the filter link; a deleted filter nulls it.
  Guid same = server;
  ASSERT_EQ(setup->SetCenterPLCServerSettings(same, u"Alias", u"host", u"user", "", false, NoneGuid, out), srOk);
  EXPECT_EQ(record->FindValue("InFilter"), nullptr);
  EXPECT_FALSE(record->ReadBool("IsActive"));
  ASSERT_TRUE(setup->DeleteNode(Node(out)->PathName().c_str()));
  EXPECT_EQ(record->FindValue("OutFilter")->Type(), ntLinkPliSetLinkNull);
  EXPECT_EQ(record->ReadLink("OutFilter"), nullptr);

  // Each refused text answers 4 after the earlier values were written (the
  // record's values are listed in name order).
  const std::u16string too_long(257, u'a');
  const std::u16string longest(256, u'a');
  const struct {
    const char* label;
    const char16_t* alias;
    const char16_t* host;
    const char16_t* login;
    const char* password;
    const char* written;
  } cases[] = {
      {"null alias", nullptr, u"H", u"L", "P", ""},
      {"long alias", too_long.c_str(), u"H", u"L", "P", ""},
      {"empty host", u"A", u"", u"L", "P", "ServerAlias;"},
      {"empty login", u"A", u"H", u"", "P", "HostName;ServerAlias;"},
      {"long login", u"A", longest.c_str(), too_long.c_str(), "P", "HostName;ServerAlias;"},
      {"null password", u"A", u"H", u"L", nullptr, "HostName;Login;ServerAlias;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Guid fresh = NewRecordGuid;
    EXPECT_EQ(setup->SetCenterPLCServerSettings(fresh, c.alias, c.host, c.login, c.password, true, NoneGuid, NoneGuid),
              srInvalidText);
    ASSERT_FALSE(fresh == NewRecordGuid);
    const TPlxRegNode* made = Node(fresh);
    std::string names;
    for (int32_t i = 0; i < made->ValueCount(); ++i) names += std::string(made->Value(i)->Name()) + ";";
    EXPECT_EQ(names, c.written);
  }
}

TEST_F(SetupCenterPLCTest, DLSDSSSettingsNodeIsMadeOnce) {
  Guid node = NewRecordGuid;
  ASSERT_EQ(setup->SetDLSDSSSettings(node, 1, 320, 240), srOk);
  TPlxRegNode* settings = Node(node);
  EXPECT_EQ(settings->PathName(), "/System/GlobalSettings/DLSDSSSettings");
  for (const char* name : {"Resolution", "MinDlsHSize", "MinDlsVSize"}) {
    EXPECT_EQ(settings->FindValue(name)->Type(), ntInt32);
  }
  int32_t resolution = 0, h_size = 0, v_size = 0;
  EXPECT_EQ(setup->GetDLSDSSSettings(node, resolution, h_size, v_size), qrOk);
  EXPECT_EQ(resolution, 1);
  EXPECT_EQ(h_size, 320);
  EXPECT_EQ(v_size, 240);

  // A second new node is refused with the tree's error; the first GUID
  // still updates.
  Guid second = NewRecordGuid;
  ExpectRegistryError([&] { setup->SetDLSDSSSettings(second, 2, 2, 2); }, 4,
                      "Invalid node name. Value of same name exists.");
  EXPECT_EQ(second, NewRecordGuid);
  Guid same = node;
  ASSERT_EQ(setup->SetDLSDSSSettings(same, 3, 640, 480), srOk);
  EXPECT_EQ(setup->GetDLSDSSSettings(node, resolution, h_size, v_size), qrOk);
  EXPECT_EQ(resolution, 3);
  EXPECT_EQ(h_size, 640);

  // A value of the name blocks the node too.
  setup->Clear();
  setup->GetNode("/System/GlobalSettings", true)->WriteInt32("DLSDSSSettings", 1);
  ExpectRegistryError([&] { setup->SetDLSDSSSettings(second, 2, 2, 2); }, 4,
                      "Invalid node name. Value of same name exists.");

  // Any node of the GUID is written and read; absent values read 0.
  Guid other = NewRecordGuid;
  setup->OpenRecord(other, "/Other");
  resolution = h_size = v_size = 9;
  EXPECT_EQ(setup->GetDLSDSSSettings(other, resolution, h_size, v_size), qrOk);
  EXPECT_EQ(resolution, 0);
  EXPECT_EQ(h_size, 0);
  EXPECT_EQ(v_size, 0);
  EXPECT_EQ(setup->SetDLSDSSSettings(other, 5, 6, 7), srOk);
  EXPECT_EQ(Node(other)->ReadInt32("MinDlsVSize"), 7);
  Guid unknown = TestGuid(1);
  EXPECT_EQ(setup->SetDLSDSSSettings(unknown, 1, 1, 1), srDlsDssNotFound);
  EXPECT_EQ(setup->GetDLSDSSSettings(unknown, resolution, h_size, v_size), qrDlsDssNotFound);
  Node(other)->WriteString("Resolution", "x");
  resolution = 9;
  ExpectRegistryError([&] { setup->GetDLSDSSSettings(other, resolution, h_size, v_size); }, 5,
                      "Cannot cast a value of ntString to ntInt32 during read.");
  EXPECT_EQ(resolution, 9);
}

}  // namespace
}  // namespace Zantor
