// One setup object used by two threads at once: every operation runs whole
// under the setup lock.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/text_convert.h"
#include "platform/dbi/registry/tests/setup_test_util.h"
#include "platform/dbi/registry/tests/tree_check.h"

namespace Zantor {
namespace {

constexpr int kRounds = 5000;

TEST(SetupThreadsTest, TwoThreadsLeaveAConsistentTreeAndSeeWholeRecords) {
  ReferencePointer<CPlxSetupBase> setup{new CPlxSetupBase()};
  Guid module = NewRecordGuid;
  ASSERT_FALSE(setup->SetHardwareModuleSettings(module, "0", true, u"0", "t", "s"));
  Guid first_channel = NewMediaChannelGuid;
  ASSERT_EQ(setup->SetMediaChannelSettings(first_channel, 0, true, u"c", u"d"), srOk);

  std::atomic<int> torn{0};
  std::atomic<int> unexpected{0};
  // Writes module records whose serial number and name carry the same
  // counter text, with hardware channels and their assignment between.
  std::thread writer([&] {
    try {
      for (int i = 1; i <= kRounds; ++i) {
        const std::string text = std::to_string(i);
        Guid same = module;
        if (setup->SetHardwareModuleSettings(same, text.c_str(), i % 2 == 0, Utf8ToWide(text).c_str(), "t", "s")) {
          ++unexpected;
        }
        if (i % 10 == 0) {
          Guid entry = NewRecordGuid;
          if (setup->SetHardwareDSPSettings(module, entry, i, i % 20 == 0 ? nullptr : "fp") != srOk) ++unexpected;
          if (setup->SetMediaChannelHardwareAssignment(first_channel, entry) != srOk) ++unexpected;
        }
        if (i % 50 == 0) {
          std::vector<Guid> entries;
          if (setup->EnumModuleChannels(module, entries) != srOk) ++unexpected;
          // Take the oldest entry away again (the assignment may go with
          // it): two steps on the tree, under the lock.
          const auto guard = setup->LockSetup();
          TPlxRegNode* list = setup->FindNode(entries.front())->Parent();
          list->DeleteSubNode(setup->FindNode(entries.front())->Name());
        }
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  });
  // Reads the module record back and makes channels of its own.
  std::thread reader([&] {
    try {
      for (int i = 1; i <= kRounds; ++i) {
        std::string serial, type, subtype;
        std::u16string name;
        bool active = false;
        if (setup->GetHardwareModuleSettings(module, serial, active, name, type, subtype) != srOk) ++unexpected;
        if (WideToUtf8(name) != serial) ++torn;
        if (i % 10 == 0) {
          Guid channel = i % 20 == 0 ? NewInputGuid : NewMediaChannelGuid;
          if (setup->SetMediaChannelSettings(channel, i, true, u"n", u"d") != srOk) ++unexpected;
          Guid assigned_module, hardware;
          const TPlxSetupResult result = setup->GetMediaChannelHardwareAssignment(first_channel, assigned_module,
                                                                                 hardware);
          if (result != srOk && result != srHardwareChannelNotFound) ++unexpected;
          if (result == srOk && !(assigned_module == module)) ++unexpected;
          std::vector<Guid> channels;
          if (setup->CollectMediaChannelGuids(channels)) ++unexpected;
        }
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  });
  writer.join();
  reader.join();

  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(unexpected.load(), 0);
  std::set<std::string> spellings;
  size_t nodes = 0;
  CheckTree(*setup, spellings, nodes);
  EXPECT_EQ(setup->GetNode("/System/MediaChannels")->ReadInt64("Counter"), 1 + 1 + kRounds / 20);
  EXPECT_EQ(setup->GetNode("/System/MediaChannels")->SubNodeCount(), 1 + kRounds / 20);
  EXPECT_EQ(setup->GetNode("/System/IO/Inputs")->SubNodeCount(), kRounds / 20);
  EXPECT_EQ(setup->GetNode("/Hardware/HardwareModules/0000/modulechannels")->SubNodeCount(), kRounds / 10 - kRounds / 50);
}

}  // namespace
}  // namespace Zantor
