// The setup object's readers of event and alarm records over trees written
// by the tree model's setters and by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/client_setup/event_setup_records.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/setup_markers.h"

namespace {

using Zantor::Guid;
using Zantor::ReferencePointer;
using Zantor::TPlxRegNode;
using raised_test::Catch;

constexpr const char* kCastBoolFromInt = "Cannot cast a value of ntInt32 to ntBool during read.";

// Texts by user value, in the order they came.
struct Texts {
  std::vector<std::pair<uintptr_t, std::u16string>> got;

  static void Take(void* user, const char16_t* text, int32_t length) {
    auto* self = *static_cast<Texts**>(user);
    self->got.emplace_back(reinterpret_cast<uintptr_t>(user), std::u16string(text, static_cast<size_t>(length)));
  }
};

// User values that lead back to the recorder: one slot per text.
struct TextUsers {
  explicit TextUsers(Texts& texts) { slots.fill(&texts); }
  void* User(size_t i) { return &slots[i]; }
  uintptr_t Id(size_t i) { return reinterpret_cast<uintptr_t>(&slots[i]); }
  std::array<Texts*, 4> slots{};
};

struct Receiver : TPlxGuidListReceiver {
  void BeginList() override { ++begins; }
  void AddGuid(const Guid& guid) override { guids.push_back(guid); }
  int begins = 0;
  std::vector<Guid> guids;
};

struct Bytes {
  static void Take(void* user, const uint8_t* first, const uint8_t* end) {
    auto* self = static_cast<Bytes*>(user);
    ++self->calls;
    self->null_range = first == nullptr && end == nullptr;
    if (first != nullptr) self->bytes.assign(first, end);
  }
  int calls = 0;
  bool null_range = false;
  std::vector<uint8_t> bytes;
};

Guid GuidOf(const uint8_t (&bytes)[16]) {
  Guid guid;
  std::memcpy(&guid, bytes, sizeof guid);
  return guid;
}

class RecordsEventsTest : public ::testing::Test {
 protected:
  TPlxRegNode* Node(const Guid& guid) {
    TPlxRegNode* node = setup->FindNode(guid);
    EXPECT_NE(node, nullptr);
    return node;
  }
  TPlxRegNode* NewRecord(const char* path) {
    Guid guid = NewRecordGuid;
    return setup->OpenRecord(guid, path);
  }
  // An event with only its required values.
  TPlxRegNode* BareEvent() {
    TPlxRegNode* event = NewRecord("/System/Events");
    event->WriteInt64("EventTypeID", 7);
    event->WriteInt32("Order", 3);
    event->WriteWideString("Name", u"Door");
    return event;
  }
  void Delete(TPlxRegNode* node) { ASSERT_TRUE(setup->DeleteNode(node->PathName().c_str())); }

  ReferencePointer<CPlxClientSetup> setup{new CPlxClientSetup(nullptr)};
};

// ---- Event settings ----

TEST_F(RecordsEventsTest, EventWithOnlyTheRequiredValuesReadsTheDefaultsAndGainsItsDefaultTask) {
  TPlxRegNode* event = BareEvent();
  TPlxEventSettings settings;
  std::memset(&settings, 0xAA, sizeof settings);
  settings.Size = sizeof settings;
  Texts texts;
  TextUsers users(texts);
  ASSERT_EQ(GetEventSettings(*setup, event->NodeGuid(), settings, Texts::Take, users.User(0), users.User(1),
                                    users.User(2), users.User(3)),
            srOk);
  EXPECT_EQ(settings.EventTypeID, 7);
  EXPECT_EQ(settings.Order, 3);
  EXPECT_EQ(settings.Active, 1);
  EXPECT_EQ(settings.RingBuffer, 0);
  EXPECT_EQ(settings.ArchiveLevel, 0);
  EXPECT_EQ(settings.RetriggerMode, 2);
  EXPECT_EQ(settings.EventRunTimeActive, 0);
  EXPECT_EQ(settings.EventRunTime, 10000);
  EXPECT_EQ(settings.EventPrehistory, 0);
  EXPECT_EQ(settings.LinkEventPrehistory, 0);
  EXPECT_EQ(settings.OnStopBackupToActive, 0);
  EXPECT_EQ(settings.DontStoreEventToDatabase, 0);
  EXPECT_EQ(settings.PersistentEvent, 0);
  EXPECT_EQ(GuidOf(settings.OnStopBackupTo), NoneGuid);
  const uint8_t notifications[8] = {1, 0, 1, 0, 1, 0, 1, 0};
  EXPECT_EQ(std::memcmp(&settings.StoreEventStartedNotification, notifications, 8), 0);
  // The size field and the padding are the caller's.
  EXPECT_EQ(settings.Size, sizeof settings);
  EXPECT_EQ(settings.Reserved0, 0xAAAAAAAAu);
  EXPECT_EQ(settings.Reserved1[0], 0xAA);
  EXPECT_EQ(settings.Reserved1[1], 0xAA);

  const TPlxRegNode* task = event->FindSubNode("DefaultTask");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(GuidOf(settings.DefaultTask), task->NodeGuid());
  EXPECT_EQ(settings.OverrideEventRunTimeMode, 2);
  EXPECT_EQ(settings.OverrideEventRunTime, 0);
  const std::vector<std::pair<uintptr_t, std::u16string>> expected = {
      {users.Id(0), u"Door"}, {users.Id(1), u""}, {users.Id(2), u""}, {users.Id(3), u""}};
  EXPECT_EQ(texts.got, expected);

  TPlxEventSettings again{};
  ASSERT_EQ(GetEventSettings(*setup, event->NodeGuid(), again, nullptr, nullptr, nullptr, nullptr, nullptr), srOk);
  EXPECT_EQ(GuidOf(again.DefaultTask), task->NodeGuid());
  EXPECT_EQ(event->SubNodeCount(), 1);
}

TEST_F(RecordsEventsTest, SettingsWrittenByTheSetterReadBackAndOnlyTheFirst104BytesAreWritten) {
  TPlxRegNode* backup = NewRecord("/System/Backups");
  TPlxEventSettings written{};
  written.Size = sizeof written;
  written.Order = 5;
  written.OverrideEventRunTime = -12345678901;
  written.EventRunTime = 987654321012;
  written.RingBuffer = 4;
  written.ArchiveLevel = 6;
  written.EventPrehistory = 9;
  written.RetriggerMode = 1;
  written.OverrideEventRunTimeMode = 3;
  written.EventRunTimeActive = 1;
  written.Active = 0;
  written.LinkEventPrehistory = 1;
  written.OnStopBackupToActive = 1;
  written.DontStoreEventToDatabase = 1;
  written.PersistentEvent = 1;
  std::memcpy(written.OnStopBackupTo, &backup->NodeGuid(), 16);
  const uint8_t notifications[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  std::memcpy(&written.StoreEventStartedNotification, notifications, 8);
  Guid event = NewRecordGuid;
  ASSERT_EQ(setup->SetEventSettings(event, written, u"Gate", u"North gate", u"gate\\sub", u"Outside"), srOk);

  // A caller record larger than the fields: the bytes past them stay.
  alignas(8) uint8_t memory[200];
  std::memset(memory, 0x5C, sizeof memory);
  auto& read = *reinterpret_cast<TPlxEventSettings*>(memory);
  read.Size = sizeof memory;
  Texts texts;
  TextUsers users(texts);
  ASSERT_EQ(GetEventSettings(*setup, event, read, Texts::Take, users.User(0), users.User(1), users.User(2),
                                    users.User(3)),
            srOk);
  for (size_t i = sizeof(TPlxEventSettings); i < sizeof memory; ++i) ASSERT_EQ(memory[i], 0x5C) << i;
  // Everything the setter took comes back; the fields it filled in too.
  TPlxEventSettings expected = written;
  expected.Size = read.Size;
  expected.Reserved0 = read.Reserved0;
  std::memcpy(expected.Reserved1, read.Reserved1, sizeof expected.Reserved1);
  EXPECT_EQ(std::memcmp(&read, &expected, sizeof expected), 0);
  EXPECT_EQ(read.EventTypeID, 1);
  EXPECT_EQ(read.OverrideEventRunTime, -12345678901);
  EXPECT_EQ(GuidOf(read.OnStopBackupTo), backup->NodeGuid());
  const std::vector<std::pair<uintptr_t, std::u16string>> in_order = {
      {users.Id(0), u"Gate"}, {users.Id(1), u"North gate"}, {users.Id(2), u"gate\\sub"}, {users.Id(3), u"Outside"}};
  EXPECT_EQ(texts.got, in_order);

  // The backup target deleted: its link is emptied and reads as none.
  Delete(backup);
  ASSERT_EQ(GetEventSettings(*setup, event, read, nullptr, nullptr, nullptr, nullptr, nullptr), srOk);
  EXPECT_EQ(GuidOf(read.OnStopBackupTo), NoneGuid);
}

TEST_F(RecordsEventsTest, EventSettingsOfAnUnknownOrIncompleteEventWriteNothing) {
  for (const char* missing : {"EventTypeID", "Order", "Name", ""}) {
    SCOPED_TRACE(missing);
    TPlxRegNode* event = BareEvent();
    if (*missing != 0) event->DeleteValue(missing);
    const Guid guid = *missing != 0 ? event->NodeGuid() : NoneGuid;
    TPlxEventSettings settings;
    std::memset(&settings, 0x33, sizeof settings);
    const TPlxEventSettings before = settings;
    Texts texts;
    TextUsers users(texts);
    EXPECT_EQ(GetEventSettings(*setup, guid, settings, Texts::Take, users.User(0), users.User(1), users.User(2),
                                      users.User(3)),
              *missing != 0 ? srMissing : srEventNotFound);
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
    EXPECT_TRUE(texts.got.empty());
    EXPECT_EQ(event->FindSubNode("DefaultTask"), nullptr);
  }
}

TEST_F(RecordsEventsTest, EventSettingsRaiseTheCastErrorForValuesOfTheWrongType) {
  const std::vector<std::pair<const char*, std::function<void(TPlxRegNode*)>>> cases = {
      {"Cannot cast a value of ntInt32 to ntBool during read.", [](TPlxRegNode* e) { e->WriteInt32("Active", 1); }},
      {"Cannot cast a value of ntWideString to ntInt32 during read.",
       [](TPlxRegNode* e) { e->WriteWideString("RingBuffer", u"4"); }},
      {"Cannot cast a value of ntInt32 to ntLink... during read.",
       [](TPlxRegNode* e) { e->WriteInt32("OnStopBackupTo", 1); }},
  };
  for (const auto& [message, spoil] : cases) {
    SCOPED_TRACE(message);
    TPlxRegNode* event = BareEvent();
    spoil(event);
    TPlxEventSettings settings{};
    const raised_test::Raised raised =
        Catch([&] { GetEventSettings(*setup, event->NodeGuid(), settings, nullptr, nullptr, nullptr, nullptr, nullptr); });
    EXPECT_EQ(raised.error_class, 6);
    EXPECT_EQ(raised.code, 5);
    EXPECT_EQ(raised.message, message);
  }
}

// ---- Recording tasks and action lists ----

TEST_F(RecordsEventsTest, RecordingTaskSettingsWithTheirDefaultsAndMissingValues) {
  TPlxEventSettings settings{};
  settings.Size = sizeof settings;
  Guid event = NewRecordGuid;
  ASSERT_EQ(setup->SetEventSettings(event, settings, u"E", u"", u"", u""), srOk);
  Guid task = NewRecordGuid;
  int32_t order = -1;
  ASSERT_EQ(setup->SetRecordingTaskSettings(event, task, order, 4, 1234567890123, u"Task"), srOk);

  int32_t read_order = -9, mode = -9;
  int64_t run_time = -9;
  Texts texts;
  TextUsers users(texts);
  ASSERT_EQ(GetRecordingTaskSettings(*setup, task, read_order, mode, run_time, Texts::Take, users.User(0)), srOk);
  EXPECT_EQ(read_order, 0);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(run_time, 1234567890123);
  ASSERT_EQ(texts.got.size(), 1u);
  EXPECT_EQ(texts.got[0].second, u"Task");

  Node(task)->DeleteValue("OverrideEventRunTimeMode");
  Node(task)->DeleteValue("OverrideEventRunTime");
  ASSERT_EQ(GetRecordingTaskSettings(*setup, task, read_order, mode, run_time, nullptr, nullptr), srOk);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(run_time, 0);

  for (const char* missing : {"Order", "Name"}) {
    TPlxRegNode* copy = Node(event)->FindSubNode("RecordingTasks")->CreateSubNodeAutoName();
    copy->WriteInt32("Order", 1);
    copy->WriteWideString("Name", u"n");
    copy->DeleteValue(missing);
    read_order = mode = -9;
    EXPECT_EQ(GetRecordingTaskSettings(*setup, copy->NodeGuid(), read_order, mode, run_time, Texts::Take,
                                              users.User(0)),
              srMissing);
    EXPECT_EQ(read_order, -9);
    EXPECT_EQ(mode, -9);
  }
  const Guid list = Node(event)->FindSubNode("RecordingTasks")->NodeGuid();
  EXPECT_EQ(GetRecordingTaskSettings(*setup, list, read_order, mode, run_time, nullptr, nullptr), srMissing);
  EXPECT_EQ(GetRecordingTaskSettings(*setup, NoneGuid, read_order, mode, run_time, nullptr, nullptr),
            srRecordingTaskNotFound);
  EXPECT_EQ(texts.got.size(), 1u);
}

TEST_F(RecordsEventsTest, ChildListsComeInTreeOrderWithTheParentsCodes) {
  TPlxRegNode* event = BareEvent();
  TPlxRegNode* task = event->GetSubNode("RecordingTasks", true)->CreateSubNode("0000");
  struct Case {
    const char* name;
    TPlxRegNode* parent;
    const char* list;
    TPlxSetupResult unknown_parent;
    TPlxSetupResult (*get)(CPlxCommonRegistry&, const Guid&, TPlxGuidListReceiver&);
  };
  const Case cases[] = {
      {"channels", task, "Channels", srRecordingTaskNotFound, &GetRecordingChannels},
      {"start by", event, "StartBy", srEventNotFound, &GetEventStartByActions},
      {"stop by", event, "StopBy", srEventNotFound, &GetEventStopByActions},
      {"push targets", NewRecord("/System/Alarms"), "AlarmPushTargets", srMissing,
       &GetAlarmPushTargets},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Receiver absent;
    EXPECT_EQ(c.get(*setup, c.parent->NodeGuid(), absent), srMissing);
    EXPECT_EQ(c.get(*setup, NoneGuid, absent), c.unknown_parent);
    EXPECT_EQ(absent.begins, 0);

    // Written out of name order, with orders against it: tree order holds.
    TPlxRegNode* list = c.parent->GetSubNode(c.list, true);
    TPlxRegNode* second = list->CreateSubNode("0001");
    second->WriteInt32("Order", 0);
    TPlxRegNode* first = list->CreateSubNode("0000");
    first->WriteInt32("Order", 1);
    TPlxRegNode* third = list->CreateSubNode("0002");
    Receiver receiver;
    EXPECT_EQ(c.get(*setup, c.parent->NodeGuid(), receiver), srOk);
    EXPECT_EQ(receiver.begins, 1);
    EXPECT_EQ(receiver.guids, (std::vector<Guid>{first->NodeGuid(), second->NodeGuid(), third->NodeGuid()}));
  }
}

TEST_F(RecordsEventsTest, StartByAndStopByEntriesHandOutTheirActionText) {
  TPlxEventSettings settings{};
  settings.Size = sizeof settings;
  Guid event = NewRecordGuid;
  ASSERT_EQ(setup->SetEventSettings(event, settings, u"E", u"", u"", u""), srOk);
  Guid start = NewRecordGuid;
  Guid stop = NewRecordGuid;
  ASSERT_EQ(setup->SetEventStartByActionSettings(event, start, u"Input(1, true)"), srOk);
  ASSERT_EQ(setup->SetEventStopByActionSettings(event, stop, u"Input(1, false)"), srOk);
  struct Case {
    Guid entry;
    TPlxSetupResult unknown;
    const char16_t* text;
    TPlxSetupResult (*get)(CPlxCommonRegistry&, const Guid&, TPlxDBIStringCallbackW, void*);
  };
  const Case cases[] = {{start, srStartByNotFound, u"Input(1, true)", &GetEventStartByActionSettings},
                        {stop, srStopByNotFound, u"Input(1, false)", &GetEventStopByActionSettings}};
  for (const Case& c : cases) {
    Texts texts;
    TextUsers users(texts);
    EXPECT_EQ(c.get(*setup, c.entry, Texts::Take, users.User(0)), srOk);
    ASSERT_EQ(texts.got.size(), 1u);
    EXPECT_EQ(texts.got[0].second, c.text);
    // Without a user value the callback is not called.
    EXPECT_EQ(c.get(*setup, c.entry, Texts::Take, nullptr), srOk);
    EXPECT_EQ(c.get(*setup, event, Texts::Take, users.User(0)), srMissing);
    EXPECT_EQ(c.get(*setup, NoneGuid, Texts::Take, users.User(0)), c.unknown);
    EXPECT_EQ(texts.got.size(), 1u);
  }
}

// ---- Alarms ----

TEST_F(RecordsEventsTest, AlarmSettingsWithDefaultsEventAndTexts) {
  TPlxRegNode* event = BareEvent();
  Guid alarm = NewRecordGuid;
  ASSERT_EQ(setup->SetAlarmSettings(alarm, true, event->NodeGuid(), u"Alarm", false, u"Scene", 255, u"Message"),
            srOk);
  bool active = false, default_scene = true;
  int32_t priority = 0;
  Guid raised_by;
  Texts texts;
  TextUsers users(texts);
  ASSERT_EQ(GetAlarmSettings(*setup, alarm, active, raised_by, default_scene, priority, Texts::Take, users.User(0),
                                    users.User(1), users.User(2)),
            srOk);
  EXPECT_TRUE(active);
  EXPECT_FALSE(default_scene);
  EXPECT_EQ(priority, 255);
  EXPECT_EQ(raised_by, event->NodeGuid());
  const std::vector<std::pair<uintptr_t, std::u16string>> in_order = {
      {users.Id(0), u"Alarm"}, {users.Id(1), u"Scene"}, {users.Id(2), u"Message"}};
  EXPECT_EQ(texts.got, in_order);

  // Without the optional values, and with the event deleted.
  for (const char* name : {"Active", "DefaultAlarmScene", "AlarmScene", "AlarmPriority", "AlarmMessage"}) {
    Node(alarm)->DeleteValue(name);
  }
  Delete(event);
  texts.got.clear();
  ASSERT_EQ(GetAlarmSettings(*setup, alarm, active, raised_by, default_scene, priority, Texts::Take, users.User(0),
                                    users.User(1), users.User(2)),
            srOk);
  EXPECT_FALSE(active);
  EXPECT_TRUE(default_scene);
  EXPECT_EQ(priority, 0);
  EXPECT_EQ(raised_by, NoneGuid);
  EXPECT_EQ(texts.got.size(), 3u);
  Node(alarm)->DeleteValue("Event");
  raised_by = NewRecordGuid;
  ASSERT_EQ(GetAlarmSettings(*setup, alarm, active, raised_by, default_scene, priority, nullptr, nullptr, nullptr,
                                    nullptr),
            srOk);
  EXPECT_EQ(raised_by, NoneGuid);
}

TEST_F(RecordsEventsTest, AlarmSettingsRefuseUnknownIncompleteAndMistypedAlarms) {
  TPlxRegNode* alarm = NewRecord("/System/Alarms");
  bool active = true, default_scene = false;
  int32_t priority = 77;
  Guid raised_by = NewRecordGuid;
  Texts texts;
  TextUsers users(texts);
  auto get = [&](const Guid& guid) {
    return GetAlarmSettings(*setup, guid, active, raised_by, default_scene, priority, Texts::Take, users.User(0),
                                   users.User(1), users.User(2));
  };
  EXPECT_EQ(get(NoneGuid), srAlarmNotFound);
  EXPECT_EQ(get(alarm->NodeGuid()), srMissing);
  EXPECT_TRUE(active);
  EXPECT_EQ(raised_by, NewRecordGuid);
  alarm->WriteWideString("Name", u"A");
  alarm->WriteInt32("Active", 1);
  const raised_test::Raised raised = Catch([&] { get(alarm->NodeGuid()); });
  EXPECT_EQ(raised.message, kCastBoolFromInt);
  // No text leaves before the flags were read.
  EXPECT_TRUE(texts.got.empty());
  EXPECT_EQ(priority, 77);
}

TEST_F(RecordsEventsTest, PushTargetSettings) {
  TPlxRegNode* alarm = NewRecord("/System/Alarms");
  Guid target = NewRecordGuid;
  ASSERT_EQ(setup->SetAlarmPushTargetSettings(alarm->NodeGuid(), target, false, u"Control room"), srOk);
  bool active = true;
  Texts texts;
  TextUsers users(texts);
  ASSERT_EQ(GetAlarmPushTargetSettings(*setup, target, active, Texts::Take, users.User(0)), srOk);
  EXPECT_FALSE(active);
  ASSERT_EQ(texts.got.size(), 1u);
  EXPECT_EQ(texts.got[0].second, u"Control room");
  Node(target)->DeleteValue("Active");
  ASSERT_EQ(GetAlarmPushTargetSettings(*setup, target, active, nullptr, nullptr), srOk);
  EXPECT_TRUE(active);
  Node(target)->DeleteValue("Name");
  active = false;
  EXPECT_EQ(GetAlarmPushTargetSettings(*setup, target, active, Texts::Take, users.User(0)), srMissing);
  EXPECT_EQ(GetAlarmPushTargetSettings(*setup, NoneGuid, active, Texts::Take, users.User(0)), srMissing);
  EXPECT_FALSE(active);
  EXPECT_EQ(texts.got.size(), 1u);
}

// ---- Push connections ----

class PushConnectionTest : public RecordsEventsTest {
 protected:
  struct Read {
    int32_t result = -1;
    int32_t port = -1, bandwidth = -1, disconnect = -1, timeout = -1, crypt = -1;
    Guid user;
    std::vector<std::pair<uintptr_t, std::u16string>> texts;
    Bytes password;

    std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t> Numbers() const {
      return {port, bandwidth, disconnect, timeout, crypt};
    }
  };

  Read Get(const Guid& connection, bool ex) {
    Read read;
    Texts texts;
    TextUsers users(texts);
    read.result = GetAlarmPushConnectionSettings(*setup, connection, Texts::Take, users.User(0), users.User(1),
                                                        read.port, Bytes::Take, &read.password, read.bandwidth,
                                                        read.user, read.disconnect, read.timeout,
                                                        ex ? &read.crypt : nullptr);
    for (auto& [user, text] : texts.got) read.texts.emplace_back(user == users.Id(0) ? 0 : 1, text);
    return read;
  }

  Guid user_account = NewRecord("/System/UserList")->NodeGuid();
};

TEST_F(PushConnectionTest, SettingsReadBackWithThePasswordBytesAndTheTextsLast) {
  const uint8_t secret[] = {0x00, 0xFF, 0x10, 0x80};
  Guid connection = NewRecordGuid;
  ASSERT_EQ(setup->SetAlarmPushConnectionSettingsEx(connection, u"Centre", u"10.0.0.9", 14000, secret, 4, 64,
                                                    user_account, 2, 30, 3),
            srOk);
  Read ex = Get(connection, true);
  EXPECT_EQ(ex.result, srOk);
  EXPECT_EQ(ex.Numbers(), std::make_tuple(14000, 64, 2, 30, 3));
  EXPECT_EQ(ex.user, user_account);
  EXPECT_EQ(ex.password.calls, 1);
  EXPECT_EQ(ex.password.bytes, std::vector<uint8_t>(secret, secret + 4));
  const std::vector<std::pair<uintptr_t, std::u16string>> texts = {{0, u"Centre"}, {1, u"10.0.0.9"}};
  EXPECT_EQ(ex.texts, texts);

  // The plain form never reads the crypt algorithm, not even a mistyped one.
  Node(connection)->WriteWideString("CryptAlgorithm", u"AES");
  Read plain = Get(connection, false);
  EXPECT_EQ(plain.result, srOk);
  EXPECT_EQ(plain.crypt, -1);
  EXPECT_EQ(Catch([&] { Get(connection, true); }).code, 5);
}

TEST_F(PushConnectionTest, DefaultsWithoutPasswordAndWithADeletedUser) {
  TPlxRegNode* connection = NewRecord("/System/AlarmPushConnections");
  connection->WriteWideString("Name", u"Bare");
  Read read = Get(connection->NodeGuid(), true);
  EXPECT_EQ(read.result, srOk);
  EXPECT_EQ(read.Numbers(), std::make_tuple(13020, 0, 1, 120, 0));
  EXPECT_EQ(read.user, NoneGuid);
  EXPECT_EQ(read.password.calls, 0);
  const std::vector<std::pair<uintptr_t, std::u16string>> texts = {{0, u"Bare"}, {1, u""}};
  EXPECT_EQ(read.texts, texts);

  // An empty password is still handed out, as an empty range.
  connection->WriteBytes("Password", nullptr, 0);
  connection->CreateLink("UserAccount", Node(user_account), Zantor::pliDeleteLink);
  read = Get(connection->NodeGuid(), false);
  EXPECT_EQ(read.password.calls, 1);
  EXPECT_FALSE(read.password.null_range);
  EXPECT_TRUE(read.password.bytes.empty());
  EXPECT_EQ(read.user, user_account);
  // The user deleted: the delete-link integrity removes the value.
  Delete(Node(user_account));
  EXPECT_EQ(Get(connection->NodeGuid(), false).user, NoneGuid);
}

TEST_F(PushConnectionTest, PasswordsOfTextTypesAreTakenOthersCallBackEmptyAndRaise) {
  TPlxRegNode* connection = NewRecord("/System/AlarmPushConnections");
  connection->WriteWideString("Name", u"N");
  connection->WriteString("Password", "ab");
  Read text = Get(connection->NodeGuid(), false);
  EXPECT_EQ(text.password.bytes, (std::vector<uint8_t>{'a', 'b'}));

  connection->WriteInt32("Password", 5);
  Bytes password;
  int32_t number = -1;
  Guid user;
  const raised_test::Raised raised = Catch([&] {
    GetAlarmPushConnectionSettings(*setup, connection->NodeGuid(), nullptr, nullptr, nullptr, number, Bytes::Take,
                                          &password, number, user, number, number, nullptr);
  });
  EXPECT_EQ(raised.message, "Cannot cast a value of ntInt32 to ntBytes during read.");
  EXPECT_EQ(raised.code, 5);
  EXPECT_EQ(password.calls, 1);
  EXPECT_TRUE(password.null_range);
}

TEST_F(PushConnectionTest, UnknownConnectionOrMissingNameWritesNothing) {
  TPlxRegNode* connection = NewRecord("/System/AlarmPushConnections");
  connection->WriteBytes("Password", "x", 1);
  for (const Guid& guid : {connection->NodeGuid(), NoneGuid}) {
    Read read = Get(guid, true);
    EXPECT_EQ(read.result, srMissing);
    EXPECT_EQ(read.port, -1);
    EXPECT_EQ(read.crypt, -1);
    EXPECT_EQ(read.password.calls, 0);
    EXPECT_TRUE(read.texts.empty());
  }
}

}  // namespace
