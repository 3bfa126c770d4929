#include "framework/base/registry.h"

#include <cstring>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"

namespace Zantor {
namespace {

using compat::RegistryType;

constexpr const char* kPath = "Software\\Quandrel\\Test";

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() {
    compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kPath, &key_);
    key_.WriteString("space42", " 42");
    key_.WriteString("42space", "42 ");
    key_.WriteString("4x", "4x");
    key_.WriteString("empty", "");
    key_.WriteString("min", "-2147483648");
    key_.WriteString("toolarge", "2147483648");
    key_.WriteString("seven", "7");
    key_.WriteExpandString("expandnum", "%ZANTOR_TEST_NUMBER%");
    key_.WriteExpandString("home", "%HOME%/x");
    key_.WriteDword("dword", 0xFFFFFFFD);
    key_.WriteQword("bigqword", 0x100000000ull);
    key_.WriteQword("negqword", static_cast<uint64_t>(-5));
    key_.WriteBinary("bin4", std::string("\x01\x02\x00\x00", 4));
    key_.WriteBinary("bin3", std::string("\x01\x02\x00", 3));
    key_.WriteMultiString("multi", {"a", "b"});
    compat::RegistryValue big_endian{"", RegistryType::kDwordBigEndian, std::string("\x00\x00\x01\x00", 4)};
    key_.WriteValue("bigendian", big_endian);
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", temp_.path()};
  compat::testing::ScopedEnv number_env_{"ZANTOR_TEST_NUMBER", "17"};
  compat::RegistryKey key_;
};

TEST_F(RegistryTest, IntegerReadsFollowTheStoredType) {
  const struct {
    const char* name;
    uint32_t type;
    int32_t value;
  } cases[] = {
      {"space42", kRegSz, 42},       {"42space", 0, -9},          {"4x", 0, -9},
      {"empty", 0, -9},              {"min", kRegSz, INT32_MIN},  {"toolarge", 0, -9},
      {"expandnum", kRegExpandSz, 17}, {"dword", kRegDword, -3},  {"bigqword", 0, -9},
      {"negqword", kRegQword, -5},   {"bin4", kRegBinary, 0x201}, {"bin3", 0, -9},
      {"bigendian", kRegDwordBigEndian, 256}, {"multi", 0, -9},   {"missing", 0, -9},
  };
  const TWindowsRegistry registry(kLocalMachine, std::string_view(kPath), kKeyRead);
  for (const auto& c : cases) {
    int32_t value = 1234;
    EXPECT_EQ(registry.ReadInteger(std::string_view(), c.name, value, -9), c.type) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  bool flag = false;
  EXPECT_EQ(registry.ReadBool(std::string_view(), "space42", flag, false), kRegSz);
  EXPECT_TRUE(flag);
  EXPECT_EQ(registry.ReadBool(std::string_view(), "4x", flag, false), 0u);
  EXPECT_FALSE(flag);
}

TEST_F(RegistryTest, StringReadsFollowTheStoredType) {
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const struct {
    const char* name;
    uint32_t type;
    std::string value;
  } cases[] = {
      {"space42", kRegSz, " 42"},
      {"multi", kRegMultiSz, std::string("a\0b\0", 4)},
      {"bigqword", kRegQword, "4294967296"},
      {"negqword", kRegQword, "-5"},
      {"dword", kRegDword, "4294967293"},
      {"bigendian", kRegDwordBigEndian, "256"},
      {"home", kRegExpandSz, home + "/x"},
      {"bin4", 0, ""},
      {"missing", 0, ""},
  };
  const TWindowsRegistry registry(kLocalMachine, std::string_view(kPath), kKeyRead);
  for (const auto& c : cases) {
    std::string value = "old";
    EXPECT_EQ(registry.ReadString(std::string_view(), c.name, value), c.type) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  std::u16string wide;
  EXPECT_EQ(registry.ReadString(u"missing", wide, u"fallback"), 0u);
  EXPECT_EQ(wide, u"fallback");
  EXPECT_EQ(registry.ReadString(u"multi", wide, u"fallback"), kRegMultiSz);
  EXPECT_EQ(wide, std::u16string(u"a\0b\0", 4));
}

TEST_F(RegistryTest, WriteIntegerKeepsTheRepresentation) {
  const TWindowsRegistry root(kLocalMachine, kKeyRead | kKeyWrite);
  const std::string sub = std::string(kPath);
  EXPECT_TRUE(root.WriteInteger(std::string_view(sub), "seven", 8));
  EXPECT_TRUE(root.WriteInteger(std::string_view(sub), "bin4", 5));
  EXPECT_TRUE(root.WriteInteger(std::string_view(sub), "negqword", -1));
  EXPECT_TRUE(root.WriteInteger(std::string_view(sub), "multi", 3));
  EXPECT_TRUE(root.WriteInteger(std::string_view(sub), "fresh", 9));
  EXPECT_TRUE(root.WriteInteger(std::string_view(sub + "\\New\\Deeper"), "made", 1));
  const struct {
    const char* name;
    RegistryType type;
    std::string data;
  } cases[] = {
      {"seven", RegistryType::kString, "8"},
      {"bin4", RegistryType::kBinary, std::string("\x05\x00\x00\x00", 4)},
      {"negqword", RegistryType::kQword, std::string(8, '\xFF')},
      {"multi", RegistryType::kDword, std::string("\x03\x00\x00\x00", 4)},
      {"fresh", RegistryType::kDword, std::string("\x09\x00\x00\x00", 4)},
  };
  for (const auto& c : cases) {
    compat::RegistryValue value;
    ASSERT_EQ(key_.QueryValue(c.name, &value), compat::RegistryStatus::kOk) << c.name;
    EXPECT_EQ(value.type, c.type) << c.name;
    EXPECT_EQ(value.data, c.data) << c.name;
  }
  compat::RegistryKey made;
  EXPECT_EQ(key_.OpenSubKey("New\\Deeper", &made), compat::RegistryStatus::kOk);
  // A key opened only for reading still writes through a key of its own.
  EXPECT_TRUE(TWindowsRegistry(kLocalMachine, std::string_view(kPath), kKeyRead).WriteString("", "text", "t"));
  std::string text;
  EXPECT_EQ(key_.ReadString("text", &text), compat::RegistryStatus::kOk);
  EXPECT_EQ(text, "t");
}

TEST_F(RegistryTest, WideWritesAndDeletions) {
  const TWindowsRegistry reg(kLocalMachine, std::string_view(kPath), kKeyWrite | kKeyQueryValue);
  EXPECT_TRUE(reg.WriteWideString(u"Wide\\Sub", u"", u"Gr\u00FC\u00DFe"));
  compat::RegistryKey sub;
  ASSERT_EQ(key_.OpenSubKey("Wide\\Sub", &sub), compat::RegistryStatus::kOk);
  std::string text;
  EXPECT_EQ(sub.ReadString("", &text), compat::RegistryStatus::kOk);
  EXPECT_EQ(text, "Gr\xC3\xBC\xC3\x9F" "e");
  sub.WriteString("v", "1");

  EXPECT_TRUE(reg.DeleteValue("Wide\\Sub", "v"));
  EXPECT_FALSE(reg.DeleteValue("Wide\\Sub", "v"));       // gone already
  EXPECT_FALSE(reg.DeleteValue("Missing", "v"));          // never created
  EXPECT_EQ(key_.OpenSubKey("Missing", &sub), compat::RegistryStatus::kNotFound);
  EXPECT_TRUE(reg.DeleteValue("", "seven"));               // the key itself

  EXPECT_FALSE(reg.DeleteKey("Wide", 1));  // has a sub-key
  EXPECT_FALSE(reg.DeleteKey("Wide\\Sub", 2));  // has its default value
  EXPECT_TRUE(reg.DeleteKey("Wide\\Sub", 1));
  reg.WriteWideString(u"Wide\\Sub\\Deeper", u"x", u"y");
  EXPECT_TRUE(reg.DeleteKey("Wide", 0));
  EXPECT_EQ(key_.OpenSubKey("Wide", &sub), compat::RegistryStatus::kNotFound);
  EXPECT_FALSE(reg.DeleteKey("Wide", 0));
}

TEST_F(RegistryTest, MissingKeysGiveDefaultsAndViewsAreOne) {
  const TWindowsRegistry missing(u"Software\\Quandrel\\Nothing");
  EXPECT_FALSE(missing.IsOpen());
  int32_t value = 0;
  EXPECT_EQ(missing.ReadInteger(std::string_view(), "x", value, 77), 0u);
  EXPECT_EQ(value, 77);
  EXPECT_FALSE(missing.WriteInteger(std::string_view(), "x", 1));

  int32_t view32 = 0, view64 = 0;
  EXPECT_EQ(TWindowsRegistry(kLocalMachine, std::string_view(kPath), 0x201).ReadInteger(std::string_view(), "dword", view32, 0),
            kRegDword);
  EXPECT_EQ(TWindowsRegistry(kLocalMachine, std::string_view(kPath), 0x001).ReadInteger(std::string_view(), "dword", view64, 0),
            kRegDword);
  EXPECT_EQ(view32, view64);
  EXPECT_EQ(ApplyRegistryView(0x001), 0x101u);
  EXPECT_EQ(ApplyRegistryView(0x201), 0x201u);

  const TWindowsRegistry parent(kLocalMachine, std::string_view("Software\\Quandrel"), kKeyRead);
  EXPECT_TRUE(parent.KeyExists(u"Test"));
  EXPECT_FALSE(parent.KeyExists(u"Nope"));
  int32_t through_sub = 0;
  EXPECT_EQ(parent.ReadInteger(std::string_view("Test"), "space42", through_sub, 0), kRegSz);
  EXPECT_EQ(through_sub, 42);
}

TEST_F(RegistryTest, SubKeyUseBorrowsOnlyWithTheAccess) {
  const TWindowsRegistry registry(kLocalMachine, std::string_view(kPath), kKeyRead);
  EXPECT_TRUE(TRegKey(registry.Handle(), std::string_view(), registry.Access(), false).Borrowed());
  EXPECT_FALSE(TRegKey(registry.Handle(), std::string_view(), registry.Access(), true).Borrowed());
  const TRegKey own(registry.Handle(), std::string_view(), registry.Access(), true);
  EXPECT_EQ(own.Access(), 0x103u);
  std::vector<std::string> names;
  EXPECT_TRUE(own.EnumValueNames(names));
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(names.front(), "space42");
}

TEST_F(RegistryTest, RegistryKeyAndReadRegistryInteger) {
  const RegistryKey key(kPath);
  int32_t value = 0;
  EXPECT_TRUE(key.ReadNumber(nullptr, "bigendian", value, 5));
  EXPECT_EQ(value, 256);
  EXPECT_FALSE(key.ReadInteger(nullptr, "4x", value, 5));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(key.WriteInteger(nullptr, "seven", 8));
  std::string text;
  key_.ReadString("seven", &text);
  EXPECT_EQ(text, "8");
  EXPECT_TRUE(key.WriteInteger("Made", "n", 3));
  std::string made(kPath);  // named: gcc 12 warns about the temporary of std::string(...) + "..."
  made += "\\Made";
  EXPECT_EQ(ReadRegistryInteger(kLocalMachine, made, kKeyRead | kKeyWow64_64Key, "n", 0), 3);
  EXPECT_EQ(ReadRegistryInteger(kLocalMachine, "Software\\Nope", kKeyRead, "n", -4), -4);
  EXPECT_EQ(ReadRegistryInteger(kCurrentUser, kPath, kKeyRead, "dword", -4), -4);

  RegistryKey closed(kPath);
  closed.Close();
  EXPECT_FALSE(closed.ReadInteger(nullptr, "dword", value, 6));
  EXPECT_EQ(value, 6);
}

TEST(RegistryTextTest, ParseDecimal) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {" 42", true, 42},   {"\t\n+7", true, 7}, {"-0", true, 0},     {"42 ", false, 0},
      {"4x", false, 0},    {"", false, 0},      {"  ", false, 0},     {"-", false, 0},
      {"2147483647", true, INT32_MAX},          {"-2147483649", false, 0}, {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ParseDecimal(std::string_view(c.text), value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    int32_t wide_value = 0;
    EXPECT_EQ(ParseDecimal(std::u16string_view(wide), wide_value), c.ok) << c.text;
    EXPECT_EQ(wide_value, value) << c.text;
  }
}

TEST(RegistryTextTest, ExpandEnvironmentString) {
  compat::testing::ScopedEnv a("ZANTOR_EXPAND_A", "alpha");
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%ZANTOR_EXPAND_A%/x", "alpha/x"},
      {"x%ZANTOR_EXPAND_A%%ZANTOR_EXPAND_A%y", "xalphaalphay"},
      {"%ZANTOR_NO_SUCH_NAME%/y", "%ZANTOR_NO_SUCH_NAME%/y"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"a%ZANTOR_NO_SUCH_NAME", "a%ZANTOR_NO_SUCH_NAME"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandEnvironmentString(std::string_view(c.text)), c.expanded) << c.text;
  }
  EXPECT_EQ(ExpandEnvironmentString(std::u16string_view(u"%ZANTOR_EXPAND_A%\u00e9")), u"alpha\u00e9");
}

}  // namespace
}  // namespace Zantor
