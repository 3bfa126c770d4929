// The failover hosts by name: letter case, a missing list, a host without
// its name, and the media channel entries of a host.
#include <gtest/gtest.h>

#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/registry/client_setup/failover_records.h"
#include "platform/dbi/registry/client_setup/tests/guid_collector.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

using raised_test::Catch;

using FailoverRecordsTest = SetupTest;

TEST_F(FailoverRecordsTest, AddTwiceInOtherCaseGivesOneHost) {
  Guid first;
  Guid second;
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"Host1", first), srOk);
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"HOST1", second), srOk);
  EXPECT_EQ(first, second);
  EXPECT_EQ(setup->GetNode(kObsilaHostsPath)->SubNodeCount(), 1);
  EXPECT_EQ(Node(first)->ReadWideStringValue("Hostname"), u"Host1");
  Guid other;
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"Host2", other), srOk);
  EXPECT_FALSE(other == first);
  Guid found;
  ASSERT_EQ(FindObsilaFailoverHost(*setup, u"host2", found), srOk);
  EXPECT_EQ(found, other);
}

TEST_F(FailoverRecordsTest, AddedHostIsAWideNameUnderTheHostsList) {
  Guid host;
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"Host-A", host), srOk);
  EXPECT_EQ(Node(host)->PathName(), "/Software/Clients/Obsila/0000");
  EXPECT_EQ(Node(host)->FindValue("Hostname")->Type(), ntWideString);
  Guid other;
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"HOST-B", other), srOk);
  EXPECT_EQ(Node(other)->PathName(), "/Software/Clients/Obsila/0001");
}

TEST_F(FailoverRecordsTest, FindTakesTheFirstEqualHostInChildOrder) {
  Guid first;
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"Host-A", first), srOk);
  // A second host of an equal name, as an older setup may hold.
  TPlxRegNode* second = setup->GetNode(kObsilaHostsPath)->CreateSubNodeAutoName();
  second->WriteWideString("Hostname", u"HOST-A");
  Guid found;
  ASSERT_EQ(FindObsilaFailoverHost(*setup, u"host-a", found), srOk);
  EXPECT_EQ(found, first);
}

TEST_F(FailoverRecordsTest, LoneSurrogateInAComparedNameRaises) {
  Guid host;
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"Host-A", host), srOk);
  const char16_t broken[] = {u'H', 0xD800, u'S', u'T', u'-', u'A', 0};
  Guid found;
  EXPECT_THROW(FindObsilaFailoverHost(*setup, broken, found), SystemException);
}

TEST_F(FailoverRecordsTest, FindWithoutListLeavesTheOutput) {
  Guid host = NoneGuid;
  EXPECT_EQ(FindObsilaFailoverHost(*setup, u"any", host), srMissing);
  EXPECT_EQ(host, NoneGuid);
  // An empty list is a list: no match writes the zero GUID.
  setup->GetNode(kObsilaHostsPath, true);
  EXPECT_EQ(FindObsilaFailoverHost(*setup, u"any", host), srMissing);
  EXPECT_EQ(host, Guid{});
}

TEST_F(FailoverRecordsTest, FindWithoutMatchWritesZeroGuid) {
  Guid host;
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"alpha", host), srOk);
  Guid found = NoneGuid;
  EXPECT_EQ(FindObsilaFailoverHost(*setup, u"alph", found), srMissing);
  EXPECT_EQ(found, Guid{});
}

TEST_F(FailoverRecordsTest, HostWithoutNameEndsTheSearch) {
  setup->GetNode(kObsilaHostsPath, true)->CreateSubNodeAutoName();
  Guid named;
  const raised_test::Raised raised = Catch([&] { AddObsilaFailoverHost(*setup, u"later", named); });
  EXPECT_EQ(raised.code, kRegistryValueMissing);
  // Nothing was added.
  EXPECT_EQ(setup->GetNode(kObsilaHostsPath)->SubNodeCount(), 1);
}

TEST_F(FailoverRecordsTest, NullNameIsRefusedBeforeAnything) {
  Guid host;
  EXPECT_EQ(Catch([&] { AddObsilaFailoverHost(*setup, nullptr, host); }).error_class, 1);
  EXPECT_EQ(setup->GetNode(kObsilaHostsPath), nullptr);
}

TEST_F(FailoverRecordsTest, MediaChannelEntriesOfAHost) {
  Guid host;
  ASSERT_EQ(AddObsilaFailoverHost(*setup, u"h", host), srOk);
  GuidCollector list;
  EXPECT_EQ(ListObsilaFailoverMediaChannels(*setup, host, list), srMissing);
  EXPECT_EQ(ListObsilaFailoverMediaChannels(*setup, NoneGuid, list), srMissing);
  Guid channel = NewMediaChannelGuid;
  ASSERT_EQ(setup->SetMediaChannelSettings(channel, 1, true, u"C", u""), srOk);
  Guid first;
  Guid second;
  ASSERT_EQ(setup->AddObsilaFailoverMediaChannelsOnHost(host, channel, true, first), qrOk);
  ASSERT_EQ(setup->AddObsilaFailoverMediaChannelsOnHost(host, channel, false, second), qrOk);
  ASSERT_EQ(ListObsilaFailoverMediaChannels(*setup, host, list), srOk);
  EXPECT_EQ(list.resets, 1);
  EXPECT_EQ(list.guids, (std::vector<Guid>{first, second}));
}

}  // namespace
}  // namespace Zantor
