// The library's registry settings, cluster entries and the local-host test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "compat/registry.h"
#include "procapi/client_settings.h"
#include "test_support.h"
#include "base/tests/test_support.h"

namespace {

compat::RegistryKey OwnRegistry(const char* path)
{
    static const std::string folder = test_support::ProcessFolder("procapi-settings");
    setenv("HALCYRA_REGISTRY", folder.c_str(), 1);
    compat::RegistryKey key;
    EXPECT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, path, &key), compat::RegistryStatus::kOk);
    return key;
}

}  // namespace

TEST(ClientSettings, RangedValuesAreUsedAndWrittenBack)
{
    const compat::RegistryKey key = OwnRegistry(PROCAPI_REGISTRY_KEY);
    const struct {
        const char* stored;  // null: missing; "text": of another type
        uint32_t value;
        bool zero_allowed;
        int32_t used;
        uint32_t after;
    } cases[] = {
        {nullptr, 0, true, 5000, 5000}, {"text", 0, true, 5000, 5000}, {"dword", 50, true, 100, 100},
        {"dword", 0, true, 0, 0},       {"dword", 0, false, 100, 100}, {"dword", 3000, true, 3000, 3000},
        {"dword", 20000, true, 10000, 10000}, {"dword", 0xFFFFFFFF, true, 10000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored != nullptr ? c.stored : "missing") + " " + std::to_string(c.value));
        key.DeleteValue("Probe");
        if (c.stored != nullptr && std::string(c.stored) == "text")
            key.WriteString("Probe", "5");
        else if (c.stored != nullptr)
            key.WriteDword("Probe", c.value);
        EXPECT_EQ(ReadRangedSetting("Probe", 5000, 100, 10000, c.zero_allowed), c.used);
        uint32_t after = 0;
        EXPECT_EQ(key.ReadDword("Probe", &after), compat::RegistryStatus::kOk);
        EXPECT_EQ(after, c.after);
    }
}

TEST(ClientSettings, ClusterEntriesStopAtTheFirstGap)
{
    const compat::RegistryKey key = OwnRegistry("SOFTWARE\\Quandrel\\Halcyra\\Clusters\\grpC");
    key.WriteString("Entry1", "a");
    key.WriteString("Entry3", "c");
    EXPECT_EQ(ReadClusterEntries("grpC"), std::vector<std::string>{"a"});
    key.WriteExpandString("Entry2", std::string(1100, 'b'));
    key.WriteDword("Entry4", 4);
    const auto entries = ReadClusterEntries("grpC");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1], std::string(1023, 'b'));
    EXPECT_TRUE(ReadClusterEntries("noSuchCluster").empty());
}

TEST(ClientSettings, LocalHostTest)
{
    EXPECT_TRUE(IsLocalHost("LocalHost"));
    EXPECT_TRUE(IsLocalHost("127.0.0.1"));
    EXPECT_FALSE(IsLocalHost("192.0.2.1"));
    LogCapture::Instance().Clear();
    EXPECT_FALSE(IsLocalHost(""));
    EXPECT_TRUE(LogCapture::Instance().WaitFor("CANNOT UNRESOLVE"));
    EXPECT_FALSE(LocalHostName().empty());
    EXPECT_NE(ProgramPath().find("procapi_tests"), std::string::npos);
    EXPECT_NE(NewClientId(), NewClientId());
}
