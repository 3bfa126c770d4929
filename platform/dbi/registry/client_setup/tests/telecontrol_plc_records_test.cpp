// The readers of the telecontrol, blocking filter, CenterPLC and CUA records:
// defaults, required values, not-found codes, and outputs left alone when a
// read is refused.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/registry/client_setup/telecontrol_plc_records.h"
#include "platform/dbi/registry/client_setup/tests/guid_collector.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

using raised_test::Catch;

// Also the base of the parameterized tests further down, which use the same helper.
class TelecontrolPlcRecordsTest : public SetupTest {
 protected:
  // A record with only the named values set below it.
  TPlxRegNode* NewNode(const char* path) { return Node(NewRecord(path)); }
};

// Only the name is required. An absent "Active" reads as true and an absent "Description" as
// empty.
TEST_F(TelecontrolPlcRecordsTest, ClientDefaultsAndRequiredName) {
  TPlxRegNode* client = NewNode("/Software/Clients/Telecontrol");
  TPlxTCClientRecord record;
  record.name = u"kept";
  EXPECT_EQ(ReadTCClientSettings(*setup, client->NodeGuid(), record), srMissing);
  EXPECT_EQ(record.name, u"kept");
  client->WriteWideString("Name", u"Desk");
  // Both fields are set against their defaults, so the reader has to write them and cannot just
  // skip values that are absent.
  record.active = false;
  record.description = u"old";
  ASSERT_EQ(ReadTCClientSettings(*setup, client->NodeGuid(), record), srOk);
  EXPECT_TRUE(record.active);
  EXPECT_EQ(record.name, u"Desk");
  EXPECT_EQ(record.description, u"");
  // An unknown client gives srMissing too. This reader has no separate code for it, so callers
  // cannot tell it from a client without a name.
  EXPECT_EQ(ReadTCClientSettings(*setup, NewRecordGuid, record), srMissing);
}

TEST_F(TelecontrolPlcRecordsTest, ClientWrittenBySetterReadsBack) {
  Guid client = NewRecordGuid;
  // Success of this setter reads as false, so the check is not a comparison with srOk.
  ASSERT_FALSE(setup->SetTCClientSettings(client, false, u"Desk", u"Left"));
  TPlxTCClientRecord record;
  ASSERT_EQ(ReadTCClientSettings(*setup, client, record), srOk);
  EXPECT_FALSE(record.active);
  EXPECT_EQ(record.description, u"Left");
}

TEST_F(TelecontrolPlcRecordsTest, PortWithOnlyNumberAndProtocolReadsDefaults) {
  TPlxRegNode* port = NewNode("/Software/Clients/Telecontrol/0000/Ports");
  port->WriteInt32("SerPortNumber", 3);
  TPlxTCClientCOMPortRecord record;
  record.protocol = 77;
  // The port number is there but the protocol is not. The 77 must survive, so nothing is written
  // until both required values are found.
  EXPECT_EQ(ReadTCClientCOMPortSettings(*setup, port->NodeGuid(), record), srMissing);
  EXPECT_EQ(record.protocol, 77);
  // Any integer type counts.
  port->WriteInt8("Protocol", 9);
  // Resets the record and then moves fields away from the defaults expected below. Initial values
  // that happen to match could otherwise hide a reader that leaves fields alone.
  record = {};
  record.baud_rate = 0;
  record.data_bit = 0;
  record.parity = 0;
  record.stop_bits = 5;
  record.active = false;
  record.hw_handshake = record.sw_handshake = true;
  ASSERT_EQ(ReadTCClientCOMPortSettings(*setup, port->NodeGuid(), record), srOk);
  EXPECT_TRUE(record.active);
  EXPECT_EQ(record.ser_port_number, 3);
  EXPECT_EQ(record.baud_rate, 1200);
  EXPECT_EQ(record.data_bit, 7);
  EXPECT_EQ(record.parity, 4);
  EXPECT_EQ(record.stop_bits, 0);
  EXPECT_EQ(record.protocol, 9);
  EXPECT_FALSE(record.hw_handshake);
  EXPECT_FALSE(record.sw_handshake);
  EXPECT_EQ(record.description, u"");
}

// The counterpart of the test above: the protocol alone is not enough either. An unknown port
// gives the same srMissing as one without its number.
TEST_F(TelecontrolPlcRecordsTest, PortWithoutNumberIsMissing) {
  TPlxRegNode* port = NewNode("/Software/Clients/Telecontrol/0000/Ports");
  port->WriteInt32("Protocol", 1);
  TPlxTCClientCOMPortRecord record;
  EXPECT_EQ(ReadTCClientCOMPortSettings(*setup, port->NodeGuid(), record), srMissing);
  EXPECT_EQ(ReadTCClientCOMPortSettings(*setup, NoneGuid, record), srMissing);
}

// Unlike the client and port readers, this one has its own code for an unknown record. A filter
// with an order still needs a name, and "initially active" defaults to false.
TEST_F(TelecontrolPlcRecordsTest, BlockingFilterCodesAndDefault) {
  TPlxRegNode* filter = NewNode("/System/BlockingFilters");
  TPlxBlockingFilterRecord record;
  EXPECT_EQ(ReadBlockingFilterSettings(*setup, NoneGuid, record), srBlockingFilterNotFound);
  filter->WriteInt32("Order", 4);
  EXPECT_EQ(ReadBlockingFilterSettings(*setup, filter->NodeGuid(), record), srMissing);
  filter->WriteWideString("Name", u"Night");
  record.initially_active = true;
  ASSERT_EQ(ReadBlockingFilterSettings(*setup, filter->NodeGuid(), record), srOk);
  EXPECT_FALSE(record.initially_active);
  EXPECT_EQ(record.order, 4);
  EXPECT_EQ(record.name, u"Night");
}

TEST_F(TelecontrolPlcRecordsTest, ServerRequiresTextsAndReadsPasswordAndLinks) {
  TPlxRegNode* server = NewNode("/System/CenterPLC/Server");
  server->WriteWideString("ServerAlias", u"A");
  server->WriteWideString("HostName", u"h");
  TPlxCenterPLCServerRecord record;
  // Alias and host name are set and only "Login" is missing. Adding it below is enough for srOk,
  // so password, active flag and filter links are all optional.
  EXPECT_EQ(ReadCenterPLCServerSettings(*setup, server->NodeGuid(), record), srMissing);
  EXPECT_EQ(ReadCenterPLCServerSettings(*setup, NoneGuid, record), srCenterPLCServerNotFound);
  server->WriteWideString("Login", u"l");
  // Values left from an earlier use of the record must be replaced: the password becomes empty and
  // the filter NoneGuid when the server stores neither.
  record.password = "old";
  record.in_filter = NewRecordGuid;
  ASSERT_EQ(ReadCenterPLCServerSettings(*setup, server->NodeGuid(), record), srOk);
  EXPECT_EQ(record.password, "");
  EXPECT_FALSE(record.is_active);
  EXPECT_EQ(record.in_filter, NoneGuid);
  EXPECT_EQ(record.out_filter, NoneGuid);

  Guid filter = NewFilterGuid;
  int64_t number = 0;
  ASSERT_EQ(setup->SetFilterSettings(filter, u"F", u"", &number), srOk);
  Guid guid = server->NodeGuid();
  // The GUID of the existing server goes in, so that record is rewritten. The password holds a
  // two-byte UTF-8 character and must come back byte for byte. Only one of the two filters is
  // given, so a mix-up between them would show.
  ASSERT_EQ(setup->SetCenterPLCServerSettings(guid, u"A", u"h", u"l", "s\xC3\xA9", true, filter, NoneGuid), srOk);
  ASSERT_EQ(ReadCenterPLCServerSettings(*setup, guid, record), srOk);
  EXPECT_EQ(record.password, "s\xC3\xA9");
  EXPECT_TRUE(record.is_active);
  EXPECT_EQ(record.in_filter, filter);
  EXPECT_EQ(record.out_filter, NoneGuid);
  // A link whose target went reads as none.
  ASSERT_EQ(setup->DeleteResource(filter), srOk);
  // Deleting the filter does not make the server unreadable: the read still succeeds, with
  // NoneGuid for the filter that is gone.
  ASSERT_EQ(ReadCenterPLCServerSettings(*setup, guid, record), srOk);
  EXPECT_EQ(record.in_filter, NoneGuid);
}

TEST_F(TelecontrolPlcRecordsTest, ServerFilterOfAnotherTypeRaisesCast) {
  TPlxRegNode* server = NewNode("/System/CenterPLC/Server");
  // Fills in all required texts, so the read gets past the srMissing check and reaches the filter
  // of the wrong type.
  for (const char* name : {"ServerAlias", "HostName", "Login"}) server->WriteWideString(name, u"x");
  server->WriteInt32("OutFilter", 1);
  TPlxCenterPLCServerRecord record;
  EXPECT_EQ(Catch([&] { ReadCenterPLCServerSettings(*setup, server->NodeGuid(), record); }).code,
            kRegistryCastError);
}

// The four numbered CenterPLC records share their reading.
struct NumberedCase {
  const char* path;
  const char* number_name;
  TPlxSetupResult not_found;
  // Points to the reader under test. The four readers share this signature and one record type, so
  // one test body can serve them all.
  TPlxSetupResult (*read)(CPlxCommonRegistry&, const Guid&, TPlxCenterPLCRecord&);
};

// Named by its number value, not by its bytes (which hold addresses).
void PrintTo(const NumberedCase& c, std::ostream* os) { *os << c.number_name; }

// The fixture is already a test class by way of its base, so only the parameter interface is
// added. Inheriting from TestWithParam as well would bring in a second test base.
class NumberedRecordTest : public TelecontrolPlcRecordsTest, public ::testing::WithParamInterface<NumberedCase> {};

// Runs once per reader and adds one value at a time: an unknown record, then a name without a
// number, then no description, and finally a complete record.
TEST_P(NumberedRecordTest, CodesRequiredValuesAndDescription) {
  const NumberedCase& c = GetParam();
  TPlxCenterPLCRecord record;
  record.name = u"kept";
  EXPECT_EQ(c.read(*setup, NoneGuid, record), c.not_found);
  TPlxRegNode* node = NewNode(c.path);
  node->WriteWideString("Name", u"N");
  EXPECT_EQ(c.read(*setup, node->NodeGuid(), record), srMissing);
  // 2^40 does not fit in 32 bits, so a reader that narrows the number would fail the last check.
  node->WriteInt64(c.number_name, int64_t{1} << 40);
  // "Description" has no default.
  EXPECT_EQ(Catch([&] { c.read(*setup, node->NodeGuid(), record); }).code, kRegistryValueMissing);
  // The name could be read before the missing description raised the error, yet the caller's
  // record still holds "kept". The values must not go straight into the output.
  EXPECT_EQ(record.name, u"kept");
  node->WriteWideString("Description", u"D");
  ASSERT_EQ(c.read(*setup, node->NodeGuid(), record), srOk);
  EXPECT_EQ(record.name, u"N");
  EXPECT_EQ(record.description, u"D");
  EXPECT_EQ(record.number, int64_t{1} << 40);
}

// The last argument names each run after its number value, such as TourID. Test names may hold
// only letters, digits and underscores, so the path with its slashes would not do.
INSTANTIATE_TEST_SUITE_P(
    All, NumberedRecordTest,
    ::testing::Values(NumberedCase{"/System/CenterPLC/Tour", "TourID", srTourNotFound, ReadTourSettings},
                      NumberedCase{"/System/CenterPLC/Cycle", "CycleID", srCycleNotFound, ReadCycleSettings},
                      NumberedCase{"/System/CenterPLC/Timer", "TimerID", srTimerNotFound, ReadTimerSettings},
                      NumberedCase{"/System/CenterPLC/Filter", "FilterID", srFilterNotFound, ReadFilterSettings}),
    [](const ::testing::TestParamInfo<NumberedCase>& info) { return std::string(info.param.number_name); });

// The same defaults are expected from all three readers, whatever kind of record is read. None of
// them may leave one of these fields as it found it.
TEST_F(TelecontrolPlcRecordsTest, NumberedRecordDefaults) {
  const struct {
    const char* path;
    const char* number_name;
    TPlxSetupResult (*read)(CPlxCommonRegistry&, const Guid&, TPlxCenterPLCRecord&);
  } cases[] = {{"/System/CenterPLC/Tour", "TourID", ReadTourSettings},
               {"/System/CenterPLC/Cycle", "CycleID", ReadCycleSettings},
               {"/System/CenterPLC/Timer", "TimerID", ReadTimerSettings}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TPlxRegNode* node = NewNode(c.path);
    node->WriteWideString("Name", u"N");
    // Stored although it is empty, because a description that is absent raises an error.
    node->WriteWideString("Description", u"");
    node->WriteInt64(c.number_name, 7);
    TPlxCenterPLCRecord record;
    // Zeros and true flags are the opposite of what is expected below, so each default must really
    // be written.
    record.dwell_time = record.cycle_time = record.timer_type = 0;
    record.main_tick_on = record.embedded_tick_on = 0;
    record.is_active = record.main_tick_on_start = true;
    ASSERT_EQ(c.read(*setup, node->NodeGuid(), record), srOk);
    EXPECT_EQ(record.dwell_time, 5);
    EXPECT_EQ(record.cycle_time, 5);
    EXPECT_EQ(record.timer_type, 1);
    EXPECT_EQ(record.main_tick_on, 1000);
    EXPECT_EQ(record.embedded_tick_on, 1000);
    EXPECT_FALSE(record.is_active);
    EXPECT_FALSE(record.main_tick_on_start);
  }
}

TEST_F(TelecontrolPlcRecordsTest, TimerSettingsReadBackFromSetter) {
  Guid timer = NewRecordGuid;
  // A negative id given by the caller is kept as it is. The values 3, 250 and 40 all differ from
  // each other and from the defaults, so swapped or skipped fields would show.
  const int64_t id = -9;
  ASSERT_EQ(setup->SetTimerSettings(timer, u"T", u"D", &id, 3, 250, 40, true, true), srOk);
  TPlxCenterPLCRecord record;
  ASSERT_EQ(ReadTimerSettings(*setup, timer, record), srOk);
  EXPECT_EQ(record.number, -9);
  EXPECT_EQ(record.timer_type, 3);
  EXPECT_EQ(record.main_tick_on, 250);
  EXPECT_EQ(record.embedded_tick_on, 40);
  EXPECT_TRUE(record.is_active);
  EXPECT_TRUE(record.main_tick_on_start);
}

// One reader serves both the main and the embedded ticks, since the GUID alone leads to the
// record.
TEST_F(TelecontrolPlcRecordsTest, TicksOfBothListsReadAlike) {
  Guid timer = NewRecordGuid;
  const int64_t id = 1;
  ASSERT_EQ(setup->SetTimerSettings(timer, u"T", u"", &id, 1, 1, 1, false, false), srOk);
  Guid main_tick = NewRecordGuid;
  Guid embedded_tick = NewRecordGuid;
  // With -1 the setter picks the order, which is 0 for the first tick of an empty list. The 6
  // given for the other tick is kept.
  int32_t order = -1;
  ASSERT_EQ(setup->SetTimerMainTickSettings(timer, main_tick, u"Main", order), srOk);
  order = 6;
  ASSERT_EQ(setup->SetTimerEmbeddedTickSettings(timer, embedded_tick, u"Embedded", order), srOk);
  TPlxTimerTickRecord record;
  ASSERT_EQ(ReadTimerTickSettings(*setup, main_tick, record), srOk);
  EXPECT_EQ(record.order, 0);
  EXPECT_EQ(record.action, u"Main");
  ASSERT_EQ(ReadTimerTickSettings(*setup, embedded_tick, record), srOk);
  EXPECT_EQ(record.order, 6);
  EXPECT_EQ(record.action, u"Embedded");
  // An unknown tick is reported with the code for a timer, as there is no separate one in use
  // here.
  EXPECT_EQ(ReadTimerTickSettings(*setup, NoneGuid, record), srTimerNotFound);
  // Both values are required when read.
  Node(main_tick)->DeleteValue("Action");
  // A tick without its action raises an error instead of giving srMissing. Callers of this reader
  // must be ready for both kinds of failure.
  EXPECT_EQ(Catch([&] { ReadTimerTickSettings(*setup, main_tick, record); }).code, kRegistryValueMissing);
  Node(embedded_tick)->DeleteValue("Order");
  EXPECT_EQ(Catch([&] { ReadTimerTickSettings(*setup, embedded_tick, record); }).code, kRegistryValueMissing);
}

TEST_F(TelecontrolPlcRecordsTest, FilterActionsListedAndRead) {
  Guid filter = NewFilterGuid;
  int64_t number = 0;
  ASSERT_EQ(setup->SetFilterSettings(filter, u"F", u"", &number), srOk);
  GuidCollector list;
  // A filter that exists but has no actions gives srMissing, an unknown one srFilterNotFound.
  // Neither call may begin the list, as the count of 0 resets shows.
  EXPECT_EQ(ListFilterActions(*setup, filter, list), srMissing);
  EXPECT_EQ(ListFilterActions(*setup, NoneGuid, list), srFilterNotFound);
  EXPECT_EQ(list.resets, 0);
  Guid first = NewRecordGuid;
  Guid second = NewRecordGuid;
  // 2^33 is beyond 32 bits and the second id is negative, so the action id must be kept as a
  // signed 64-bit number.
  ASSERT_EQ(setup->SetFilterActionSettings(filter, first, int64_t{1} << 33, u"Open"), srOk);
  ASSERT_EQ(setup->SetFilterActionSettings(filter, second, -2, u"Close"), srOk);
  ASSERT_EQ(ListFilterActions(*setup, filter, list), srOk);
  EXPECT_EQ(list.resets, 1);
  // The actions come in the order they were made, not by their ids, which would put -2 first.
  EXPECT_EQ(list.guids, (std::vector<Guid>{first, second}));

  TPlxFilterActionRecord record;
  ASSERT_EQ(ReadFilterActionSettings(*setup, first, record), srOk);
  EXPECT_EQ(record.action_id, int64_t{1} << 33);
  EXPECT_EQ(record.action_name, u"Open");
  // An unknown action gives the code for a filter, in the same way as an unknown tick gives the
  // one for a timer.
  EXPECT_EQ(ReadFilterActionSettings(*setup, NoneGuid, record), srFilterNotFound);
  // Here a missing value gives srMissing, where the tick reader raises an error. The record still
  // holds "Open" from the earlier read, so the refusal left it alone.
  Node(second)->DeleteValue("ActionID");
  EXPECT_EQ(ReadFilterActionSettings(*setup, second, record), srMissing);
  EXPECT_EQ(record.action_name, u"Open");
}

// There is one such record at a fixed path, so reader and writer take no GUID. Reading before the
// first write gives srCUANotFound and does not touch the record.
TEST_F(TelecontrolPlcRecordsTest, CUANodeMadeWithItsPath) {
  TPlxCUARecord record;
  record.server_address = u"kept";
  EXPECT_EQ(ReadCUASettings(*setup, record), srCUANotFound);
  EXPECT_EQ(record.server_address, u"kept");
  // The first write makes the node along with its path. A null address is accepted and reads as
  // empty text, both through the record and from the node itself.
  ASSERT_EQ(WriteCUASettings(*setup, true, nullptr), srOk);
  ASSERT_EQ(ReadCUASettings(*setup, record), srOk);
  EXPECT_TRUE(record.is_managed_by_cua);
  EXPECT_EQ(record.server_address, u"");
  EXPECT_EQ(setup->GetNode(kCUAPath)->ReadWideStringValue("CUAServerAddress"), u"");
  // A second write goes to the same node and replaces both values, so a flag of true can be taken
  // back.
  ASSERT_EQ(WriteCUASettings(*setup, false, u"cua.example"), srOk);
  ASSERT_EQ(ReadCUASettings(*setup, record), srOk);
  EXPECT_FALSE(record.is_managed_by_cua);
  EXPECT_EQ(record.server_address, u"cua.example");
}

TEST_F(TelecontrolPlcRecordsTest, CUAReadDefaultsOnBareNode) {
  // Makes the node without any values. Only a missing node counts as not found: a bare one reads
  // with srOk, and the defaults replace what the record held before.
  setup->GetNode(kCUAPath, true);
  TPlxCUARecord record;
  record.is_managed_by_cua = true;
  record.server_address = u"x";
  ASSERT_EQ(ReadCUASettings(*setup, record), srOk);
  EXPECT_FALSE(record.is_managed_by_cua);
  EXPECT_EQ(record.server_address, u"");
}

}  // namespace
}  // namespace Zantor
