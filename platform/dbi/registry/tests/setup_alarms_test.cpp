// Alarm setters: the alarm with its event, its media channel entries, push
// targets with their default and alternate connections, the push connections,
// and blocking filters with their entries; what deleting a linked record does
// to them; read back through the readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

class GuidCollector : public TPlxGuidListReceiver {
 public:
  void BeginList() override { guids.clear(); }
  void AddGuid(const Guid& guid) override { guids.push_back(guid); }
  std::vector<Guid> guids;
};

void AppendText(void* user, const char16_t* text, int32_t length) {
  static_cast<std::u16string*>(user)->append(text, static_cast<size_t>(length));
}

class SetupAlarmsTest : public SetupTest {
 protected:
  SetupAlarmsTest() {
    event = NewRecord("/System/Events");
    user = NewRecord("/System/UserList");
    channel = NewMediaChannelGuid;
    EXPECT_EQ(setup->SetMediaChannelSettings(channel, 1, true, u"c", u""), srOk);
  }

  Guid NewAlarm(const Guid& raised_by) {
    Guid alarm = NewRecordGuid;
    EXPECT_EQ(setup->SetAlarmSettings(alarm, true, raised_by, u"Alarm", false, u"Scene", 7, u"Message"), srOk);
    return alarm;
  }

  Guid NewTarget(const Guid& alarm) {
    Guid target = NewRecordGuid;
    EXPECT_EQ(setup->SetAlarmPushTargetSettings(alarm, target, true, u"Target"), srOk);
    return target;
  }

  Guid NewConnection(const char16_t* name) {
    Guid connection = NewRecordGuid;
    EXPECT_EQ(setup->SetAlarmPushConnectionSettings(connection, name, u"host", 80, nullptr, 0, 1, user, 2, 3), srOk);
    return connection;
  }

  // The link's target (null for a link to nothing), checking its type.
  TPlxRegNode* LinkOf(const TPlxRegNode* holder, const char* name, TPlxRegNodeType type) {
    const TPlxRegBase* value = holder->FindValue(name);
    EXPECT_NE(value, nullptr) << name;
    if (value == nullptr) return nullptr;
    EXPECT_EQ(value->Type(), type) << name;
    return holder->ReadLink(name);
  }

  // True when the node holds the value with the type.
  bool Holds(const TPlxRegNode* node, const char* name, TPlxRegNodeType type) {
    const TPlxRegBase* value = node->FindValue(name);
    EXPECT_NE(value, nullptr) << name;
    if (value != nullptr) {
      EXPECT_EQ(value->Type(), type) << name;
    }
    return value != nullptr && value->Type() == type;
  }

  std::u16string Wide(const TPlxRegNode* node, const char* name) {
    return Holds(node, name, ntWideString) ? node->ReadWideStringValue(name) : u"(none)";
  }

  std::string Bytes(const TPlxRegNode* node, const char* name) {
    if (!Holds(node, name, ntBytes)) return "(none)";
    std::string bytes(64, '\0');
    bytes.resize(node->ReadBytes(name, bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
  }

  int32_t Int32(const TPlxRegNode* node, const char* name) {
    return Holds(node, name, ntInt32) ? node->ReadInt32(name) : -999;
  }

  Guid event;
  Guid user;
  Guid channel;
};

TEST_F(SetupAlarmsTest, AlarmRecordIsStoredValueByValue) {
  Guid alarm = NewRecordGuid;
  EXPECT_EQ(setup->SetAlarmSettings(alarm, true, event, u"Fire", true, u"Hall", 255, u"Leave"), srOk);
  const TPlxRegNode* record = Node(alarm);
  EXPECT_EQ(record->PathName(), "/System/Alarms/0000");
  EXPECT_EQ(LinkOf(record, "Event", ntLinkPliSetLinkNull), Node(event));
  EXPECT_TRUE(Holds(record, "Active", ntBool) && record->ReadBool("Active"));
  EXPECT_EQ(Wide(record, "Name"), u"Fire");
  EXPECT_TRUE(record->ReadBool("DefaultAlarmScene"));
  EXPECT_EQ(Wide(record, "AlarmScene"), u"Hall");
  // The unsigned byte, not sign-extended.
  EXPECT_EQ(Int32(record, "AlarmPriority"), 255);
  EXPECT_EQ(Wide(record, "AlarmMessage"), u"Leave");
  EXPECT_EQ(record->ValueCount(), 7);

  // NoneGuid: a link to nothing.
  EXPECT_EQ(setup->SetAlarmSettings(alarm, false, NoneGuid, u"Fire", false, u"", 0, u""), srOk);
  EXPECT_EQ(LinkOf(record, "Event", ntLinkPliSetLinkNull), nullptr);
  EXPECT_FALSE(record->ReadBool("Active"));

  // Deleting the event leaves the link, leading to nothing.
  EXPECT_EQ(setup->SetAlarmSettings(alarm, true, event, u"Fire", false, u"", 0, u""), srOk);
  EXPECT_EQ(setup->DeleteResource(event), srOk);
  EXPECT_EQ(LinkOf(record, "Event", ntLinkPliSetLinkNull), nullptr);
}

TEST_F(SetupAlarmsTest, AlarmCodesComeBeforeAnyWrite) {
  const Guid alarm = NewAlarm(event);
  Guid fresh = NewRecordGuid;
  // An event naming no node: nothing made, the caller's GUID untouched.
  EXPECT_EQ(setup->SetAlarmSettings(fresh, true, TestGuid(9), u"n", false, u"", 1, u""), srEventNotFound);
  EXPECT_EQ(fresh, NewRecordGuid);
  Guid unknown = TestGuid(8);
  EXPECT_EQ(setup->SetAlarmSettings(unknown, true, event, u"n", false, u"", 1, u""), srAlarmNotFound);
  EXPECT_EQ(setup->GetNode("/System/Alarms")->SubNodeCount(), 1);
  EXPECT_THROW(setup->SetAlarmSettings(fresh, true, event, u"n", false, nullptr, 1, u""), ZantorException);
  EXPECT_EQ(setup->GetNode("/System/Alarms")->SubNodeCount(), 1);
  EXPECT_EQ(Node(alarm)->ReadInt32("AlarmPriority"), 7);
}

TEST_F(SetupAlarmsTest, AlarmMediaChannels) {
  const Guid alarm = NewAlarm(event);
  // No form without a media channel; nothing is made, also below an unknown alarm.
  for (const Guid& media_channel : {NoneGuid, TestGuid(9)}) {
    for (const Guid& parent : {alarm, TestGuid(8)}) {
      Guid entry = NewRecordGuid;
      int32_t order = -1;
      EXPECT_EQ(setup->SetAlarmMediaChannelSettings(parent, entry, media_channel, order, true, true, 1),
                srMediaChannelNotFound);
      EXPECT_EQ(order, -1);
    }
  }
  EXPECT_EQ(Node(alarm)->FindSubNode("Channels"), nullptr);

  Guid first = NewRecordGuid;
  Guid second = NewRecordGuid;
  int32_t first_order = -1;
  int32_t second_order = -1;
  EXPECT_EQ(setup->SetAlarmMediaChannelSettings(alarm, first, channel, first_order, true, false, 2), srOk);
  EXPECT_EQ(setup->SetAlarmMediaChannelSettings(alarm, second, channel, second_order, false, true, 0), srOk);
  EXPECT_EQ(first_order, 0);
  EXPECT_EQ(second_order, 1);
  const TPlxRegNode* entry = Node(first);
  EXPECT_EQ(entry->Parent()->PathName(), Node(alarm)->PathName() + "/Channels");
  EXPECT_EQ(LinkOf(entry, "MediaChannel", ntLinkPliDeleteNode), Node(channel));

  Guid read_channel;
  int32_t order = 9;
  int32_t play_mode = 9;
  bool play_audio = false;
  bool pre_history = true;
  EXPECT_EQ(setup->GetAlarmMediaChannelSettings(first, read_channel, order, play_audio, pre_history, play_mode), srOk);
  EXPECT_EQ(read_channel, channel);
  EXPECT_EQ(order, 0);
  EXPECT_TRUE(play_audio);
  EXPECT_FALSE(pre_history);
  EXPECT_EQ(play_mode, 2);
  GuidCollector listed;
  EXPECT_EQ(setup->GetAlarmMediaChannels(alarm, listed), srOk);
  EXPECT_EQ(listed.guids, (std::vector<Guid>{first, second}));

  Guid unknown_entry = TestGuid(7);
  int32_t kept = 3;
  Guid new_entry = NewRecordGuid;
  EXPECT_EQ(setup->SetAlarmMediaChannelSettings(alarm, unknown_entry, channel, kept, true, true, 1),
            srAlarmMediaChannelNotFound);
  EXPECT_EQ(setup->SetAlarmMediaChannelSettings(TestGuid(8), new_entry, channel, kept, true, true, 1), srAlarmNotFound);
  EXPECT_EQ(new_entry, NewRecordGuid);
}

TEST_F(SetupAlarmsTest, PushTargetKeepsItsNameWithoutOne) {
  const Guid alarm = NewAlarm(event);
  const Guid target = NewTarget(alarm);
  const TPlxRegNode* record = Node(target);
  EXPECT_EQ(record->Parent()->PathName(), Node(alarm)->PathName() + "/AlarmPushTargets");
  Guid same = target;
  EXPECT_EQ(setup->SetAlarmPushTargetSettings(alarm, same, false, nullptr), srOk);
  EXPECT_FALSE(record->ReadBool("Active"));
  EXPECT_EQ(Wide(record, "Name"), u"Target");
  EXPECT_EQ(setup->SetAlarmPushTargetSettings(alarm, same, false, u"Renamed"), srOk);
  EXPECT_EQ(Wide(record, "Name"), u"Renamed");
  // A new target without a name has none.
  Guid unnamed = NewRecordGuid;
  EXPECT_EQ(setup->SetAlarmPushTargetSettings(alarm, unnamed, true, nullptr), srOk);
  EXPECT_EQ(Node(unnamed)->FindValue("Name"), nullptr);

  Guid fresh = NewRecordGuid;
  EXPECT_EQ(setup->SetAlarmPushTargetSettings(TestGuid(9), fresh, true, u"x"), srAlarmNotFound);
  Guid unknown = TestGuid(8);
  EXPECT_EQ(setup->SetAlarmPushTargetSettings(alarm, unknown, true, u"x"), srMissing);
  EXPECT_EQ(Node(alarm)->FindSubNode("AlarmPushTargets")->SubNodeCount(), 2);
}

TEST_F(SetupAlarmsTest, DefaultConnectionOnlyFromAPushConnection) {
  const Guid alarm = NewAlarm(event);
  const Guid target = NewTarget(alarm);
  const Guid connection = NewConnection(u"Primary");
  EXPECT_EQ(setup->SetAlarmPushDefaultConnectionSettings(TestGuid(9), connection, 1), srMissing);

  // "Default" is made whatever the GUID is; a GUID that is no push
  // connection writes no "Connection".
  EXPECT_EQ(setup->SetAlarmPushDefaultConnectionSettings(target, NoneGuid, 4), srOk);
  const TPlxRegNode* entry = Node(target)->FindSubNode("Default");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FindValue("Connection"), nullptr);
  EXPECT_EQ(Int32(entry, "Retries"), 4);

  EXPECT_EQ(setup->SetAlarmPushDefaultConnectionSettings(target, connection, 5), srOk);
  EXPECT_EQ(LinkOf(entry, "Connection", ntLinkPliSetLinkNull), Node(connection));
  const TPlxRegNode* connections = setup->GetNode("/System/AlarmPushConnections");
  const Guid others[] = {NoneGuid, TestGuid(9), user, alarm, connections->NodeGuid()};
  int32_t retries = 10;
  for (const Guid& other : others) {
    EXPECT_EQ(setup->SetAlarmPushDefaultConnectionSettings(target, other, ++retries), srOk);
    EXPECT_EQ(LinkOf(entry, "Connection", ntLinkPliSetLinkNull), Node(connection));
    EXPECT_EQ(Int32(entry, "Retries"), retries);
  }
  Guid read;
  int32_t read_retries = 0;
  EXPECT_FALSE(setup->GetAlarmPushDefaultConnectionSettings(target, read, read_retries));
  EXPECT_EQ(read, connection);
  EXPECT_EQ(read_retries, retries);
}

TEST_F(SetupAlarmsTest, AlternateConnections) {
  const Guid alarm = NewAlarm(event);
  const Guid target = NewTarget(alarm);
  const Guid connection = NewConnection(u"Spare");
  Guid first = NewRecordGuid;
  int32_t first_order = -1;
  EXPECT_EQ(setup->SetAlarmPushAlternateConnectionSettings(target, first, connection, 2, first_order), srOk);
  EXPECT_EQ(first_order, 0);
  const TPlxRegNode* entry = Node(first);
  EXPECT_EQ(entry->Parent()->PathName(), Node(target)->PathName() + "/Alternates");
  EXPECT_EQ(LinkOf(entry, "Connection", ntLinkPliDeleteNode), Node(connection));

  // Another GUID keeps the connection and writes the rest.
  int32_t order = 6;
  EXPECT_EQ(setup->SetAlarmPushAlternateConnectionSettings(target, first, user, 3, order), srOk);
  EXPECT_EQ(LinkOf(entry, "Connection", ntLinkPliDeleteNode), Node(connection));
  Guid read;
  int32_t retries = 0;
  int32_t read_order = 0;
  EXPECT_FALSE(setup->GetAlarmPushAlternateConnectionSettings(first, read, retries, read_order));
  EXPECT_EQ(read, connection);
  EXPECT_EQ(retries, 3);
  EXPECT_EQ(read_order, 6);

  // A new entry without a push connection has no "Connection".
  Guid second = NewRecordGuid;
  int32_t second_order = -1;
  EXPECT_EQ(setup->SetAlarmPushAlternateConnectionSettings(target, second, NoneGuid, 1, second_order), srOk);
  EXPECT_EQ(second_order, 0);
  EXPECT_EQ(Node(second)->FindValue("Connection"), nullptr);
  GuidCollector listed;
  EXPECT_EQ(setup->GetAlarmPushAlternateConnections(target, listed), srOk);
  EXPECT_EQ(listed.guids, (std::vector<Guid>{second, first}));

  Guid fresh = NewRecordGuid;
  Guid unknown = TestGuid(8);
  int32_t kept = -1;
  EXPECT_EQ(setup->SetAlarmPushAlternateConnectionSettings(TestGuid(9), fresh, connection, 1, kept), srMissing);
  EXPECT_EQ(setup->SetAlarmPushAlternateConnectionSettings(target, unknown, connection, 1, kept), srMissing);
  EXPECT_EQ(kept, -1);
  EXPECT_EQ(fresh, NewRecordGuid);
}

TEST_F(SetupAlarmsTest, PushConnectionRecord) {
  Guid connection = NewRecordGuid;
  const char password[] = {'p', '\0', 'w', '\x80'};
  EXPECT_EQ(setup->SetAlarmPushConnectionSettingsEx(connection, u"Primary", u"10.0.0.1", 443, password, sizeof password,
                                                    64, user, 1, 30, 7),
            srOk);
  const TPlxRegNode* record = Node(connection);
  EXPECT_EQ(record->PathName(), "/System/AlarmPushConnections/0000");
  EXPECT_EQ(Wide(record, "Name"), u"Primary");
  EXPECT_EQ(Wide(record, "Address"), u"10.0.0.1");
  EXPECT_EQ(Int32(record, "Port"), 443);
  // The caller's bytes as they are, a zero byte among them.
  EXPECT_EQ(Bytes(record, "Password"), std::string(password, sizeof password));
  EXPECT_EQ(Int32(record, "Bandwidth"), 64);
  EXPECT_EQ(Int32(record, "DisconnectBehaviour"), 1);
  EXPECT_EQ(Int32(record, "Timeout"), 30);
  EXPECT_EQ(LinkOf(record, "UserAccount", ntLinkPliDeleteLink), Node(user));
  EXPECT_EQ(Int32(record, "CryptAlgorithm"), 7);
  EXPECT_EQ(record->ValueCount(), 9);

  // Without address and password both stay; the plain form writes
  // "CryptAlgorithm" 0.
  EXPECT_EQ(setup->SetAlarmPushConnectionSettings(connection, u"Renamed", nullptr, 80, nullptr, 5, 1, user, 2, 3),
            srOk);
  EXPECT_EQ(Wide(record, "Address"), u"10.0.0.1");
  EXPECT_EQ(Bytes(record, "Password"), std::string(password, sizeof password));
  EXPECT_EQ(Wide(record, "Name"), u"Renamed");
  EXPECT_EQ(Int32(record, "Port"), 80);
  EXPECT_EQ(Int32(record, "CryptAlgorithm"), 0);

  // A pointer with length 0 empties the password.
  EXPECT_EQ(setup->SetAlarmPushConnectionSettings(connection, u"Renamed", u"", 80, password, 0, 1, user, 2, 3), srOk);
  EXPECT_EQ(Bytes(record, "Password"), "");
  EXPECT_EQ(Wide(record, "Address"), u"");
}

TEST_F(SetupAlarmsTest, PushConnectionCodes) {
  const Guid connection = NewConnection(u"Primary");
  // The user account first: nothing is made, also for a new connection.
  for (const Guid& given : {NewRecordGuid, connection, TestGuid(8)}) {
    Guid guid = given;
    EXPECT_EQ(setup->SetAlarmPushConnectionSettings(guid, u"x", u"y", 1, nullptr, 0, 1, TestGuid(9), 1, 1),
              srUserNotFound);
    EXPECT_EQ(guid, given);
  }
  Guid unknown = TestGuid(8);
  EXPECT_EQ(setup->SetAlarmPushConnectionSettings(unknown, u"x", u"y", 1, nullptr, 0, 1, user, 1, 1), srMissing);
  Guid fresh = NewRecordGuid;
  EXPECT_THROW(setup->SetAlarmPushConnectionSettings(fresh, nullptr, u"y", 1, nullptr, 0, 1, user, 1, 1),
               ZantorException);
  const char byte = 'x';
  EXPECT_THROW(setup->SetAlarmPushConnectionSettings(fresh, u"x", u"y", 1, &byte, -1, 1, user, 1, 1), ZantorException);
  EXPECT_EQ(fresh, NewRecordGuid);
  EXPECT_EQ(setup->GetNode("/System/AlarmPushConnections")->SubNodeCount(), 1);
  EXPECT_EQ(Wide(Node(connection), "Name"), u"Primary");
}

TEST_F(SetupAlarmsTest, DeletingLinkedRecords) {
  const Guid alarm = NewAlarm(event);
  const Guid target = NewTarget(alarm);
  const Guid deleted = NewConnection(u"Deleted");
  const Guid kept = NewConnection(u"Kept");
  EXPECT_EQ(setup->SetAlarmPushDefaultConnectionSettings(target, deleted, 3), srOk);
  Guid to_deleted = NewRecordGuid;
  Guid to_kept = NewRecordGuid;
  int32_t order = -1;
  EXPECT_EQ(setup->SetAlarmPushAlternateConnectionSettings(target, to_deleted, deleted, 1, order), srOk);
  order = -1;
  EXPECT_EQ(setup->SetAlarmPushAlternateConnectionSettings(target, to_kept, kept, 1, order), srOk);

  // The alternates to a deleted connection go; the default's link stays and
  // leads to nothing.
  EXPECT_EQ(setup->DeleteResource(deleted), srOk);
  EXPECT_EQ(setup->FindNode(to_deleted), nullptr);
  EXPECT_NE(setup->FindNode(to_kept), nullptr);
  const TPlxRegNode* default_entry = Node(target)->FindSubNode("Default");
  EXPECT_EQ(LinkOf(default_entry, "Connection", ntLinkPliSetLinkNull), nullptr);
  Guid read;
  int32_t retries = 0;
  EXPECT_FALSE(setup->GetAlarmPushDefaultConnectionSettings(target, read, retries));
  EXPECT_EQ(read, NoneGuid);

  // Deleting the user removes "UserAccount" from its connections.
  EXPECT_EQ(setup->DeleteResource(user), srOk);
  EXPECT_EQ(Node(kept)->FindValue("UserAccount"), nullptr);
  EXPECT_EQ(Wide(Node(kept), "Name"), u"Kept");
}

TEST_F(SetupAlarmsTest, BlockingFilters) {
  Guid filter = NewRecordGuid;
  int32_t order = -1;
  EXPECT_EQ(setup->SetBlockingFilterSettings(filter, true, order, u"Night"), srOk);
  EXPECT_EQ(order, 0);
  const TPlxRegNode* record = Node(filter);
  EXPECT_EQ(record->PathName(), "/System/BlockingFilters/0000");
  EXPECT_TRUE(record->ReadBool("InitiallyActive"));
  EXPECT_EQ(Int32(record, "Order"), 0);
  EXPECT_EQ(Wide(record, "Name"), u"Night");
  Guid second = NewRecordGuid;
  order = -1;
  EXPECT_EQ(setup->SetBlockingFilterSettings(second, false, order, u"Day"), srOk);
  EXPECT_EQ(order, 1);
  Guid unknown = TestGuid(9);
  EXPECT_EQ(setup->SetBlockingFilterSettings(unknown, false, order, u"x"), srBlockingFilterNotFound);

  using Setter = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, Guid&, int32_t, int32_t&, const char16_t*);
  using Lister = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, TPlxGuidListReceiver&);
  const struct {
    const char* list;
    Setter set;
    Lister get;
  } lists[] = {
      {"ActivateBy", &CPlxCommonRegistry::SetBlockingFilterActivateBySettings,
       &CPlxCommonRegistry::GetBlockingFilterActivateByList},
      {"DeactivateBy", &CPlxCommonRegistry::SetBlockingFilterDeactivateBySettings,
       &CPlxCommonRegistry::GetBlockingFilterDeactivateByList},
      {"FilterActions", &CPlxCommonRegistry::SetBlockingFilterFilterActionSettings,
       &CPlxCommonRegistry::GetBlockingFilterFilterActions},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.list);
    Guid first = NewRecordGuid;
    Guid next = NewRecordGuid;
    int32_t first_order = 1;
    int32_t next_order = -1;
    EXPECT_EQ(((*setup).*list.set)(filter, first, 4, first_order, u"Action(1)"), srOk);
    EXPECT_EQ(((*setup).*list.set)(filter, next, 5, next_order, u"Action(2)"), srOk);
    EXPECT_EQ(next_order, 0);
    EXPECT_EQ(Node(first)->Parent()->PathName(), record->PathName() + "/" + list.list);
    int32_t type = 0;
    int32_t read_order = 0;
    std::u16string text;
    EXPECT_EQ(setup->GetBlockingFilterActionSettings(first, &type, &read_order, &AppendText, &text), srOk);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(read_order, 1);
    EXPECT_EQ(text, u"Action(1)");
    GuidCollector listed;
    EXPECT_EQ(((*setup).*list.get)(filter, listed), srOk);
    EXPECT_EQ(listed.guids, (std::vector<Guid>{next, first}));

    Guid fresh = NewRecordGuid;
    Guid unknown_entry = TestGuid(8);
    int32_t kept = -1;
    EXPECT_EQ(((*setup).*list.set)(TestGuid(9), fresh, 1, kept, u"x"), srBlockingFilterNotFound);
    EXPECT_EQ(((*setup).*list.set)(filter, unknown_entry, 1, kept, u"x"), srBlockingFilterEntryNotFound);
    EXPECT_EQ(kept, -1);
    EXPECT_THROW(((*setup).*list.set)(filter, fresh, 1, kept, nullptr), ZantorException);
    EXPECT_EQ(fresh, NewRecordGuid);
  }
}

}  // namespace
}  // namespace Zantor
