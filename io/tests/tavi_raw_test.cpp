// The raw text driver's frames and the Arabic transcoder.
#include <gtest/gtest.h>

#include "base/registry_values.h"
#include "base/tests/test_support.h"
#include "io/arabic_text.h"
#include "io/io_settings.h"
#include "io/tavi_raw.h"
#include "io/tests/device_peer.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;
using device_peer::TPtyDevice;
using device_peer::TPostRecordingLink;

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

std::string Arabic(int32_t mode, int32_t length, const std::string& text) {
  TParseArabic parser;
  parser.Prepare(mode, length);
  return parser.Transcode(text);
}

TEST(ArabicText, ShapesReordersAndMaps) {
  struct Case {
    const char* what;
    int32_t mode;
    int32_t length;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"lam meem alef: final, medial, initial", 1, 0, Bytes({0xE1, 0xE3, 0xC7}), Bytes({0xA8, 0xE5, 0xE4})},
      {"lam alef alone", 1, 0, Bytes({0xE1, 0xC7}), Bytes({0x9D})},
      {"lam alef after a joining letter", 1, 0, Bytes({0xC8, 0xE1, 0xC7}), Bytes({0x9E, 0xC8})},
      {"digits in mode 2", 2, 0, "12", Bytes({0xB1, 0xB2})},
      {"digits stay in mode 3, comma maps", 3, 0, "1,2", Bytes({0x31, 0xAC, 0x32})},
      {"mode 4 maps both", 4, 0, "1,2", Bytes({0xB1, 0xAC, 0xB2})},
      {"digits stay in mode 1", 1, 0, "12", "12"},
      {"fatha dropped", 1, 0, Bytes({0xC8, 0xF3}), Bytes({0xA9})},
      {"shadda isolated", 1, 0, Bytes({0xC8, 0xF8}), Bytes({0xF1, 0xA9})},
      {"shadda between joined letters", 1, 0, Bytes({0xC8, 0xF8, 0xC8}), Bytes({0xA9, 0xF0, 0xC8})},
      {"Latin passes unchanged", 1, 0, "Ab", "Ab"},
      {"substitute letter", 1, 0, Bytes({0xFF}), Bytes({0xFD})},
      {"symbol map", 1, 0, Bytes({0x80}), Bytes({0x45})},
      {"bracket in a right-to-left run is mirrored", 1, 0, Bytes({0xC8, 0x28, 0xC8, 0x29}),
       Bytes({0x28, 0xA9, 0x29, 0xA9})},
      {"bracket in Latin text stays", 1, 0, "(a)", "(a)"},
      {"right aligned lines", 1, 10, "abcd\r\nxy", "    abcd\r\n        xy"},
      {"a line of the length gets nothing", 1, 4, "abcd", "abcd"},
      {"ends at a zero byte", 1, 0, std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Arabic(c.mode, c.length, c.in), c.out);
  }
}

TEST(ArabicText, LineLengthIsCutAt200) {
  TParseArabic parser;
  parser.Prepare(1, 500);
  EXPECT_EQ(parser.LineLength(), 200);
}

class RawDriver : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_driver != nullptr) {
      m_driver->Release();
      m_driver->Release();
    }
    m_setup->Release();
  }
  CTaviRaw* Make(const std::string& pre, const std::string& post, bool checksum) {
    m_setup->Preamble = pre;
    m_setup->Postamble = post;
    m_setup->Checksum = checksum;
    m_setup->Port().PortNr = 4;
    m_driver = new CTaviRaw(*m_setup, &m_link);
    return m_driver;
  }

  test_support::TempDir m_registry;
  test_support::ScopedEnv m_registryEnv{"HALCYRA_REGISTRY", m_registry.path()};
  CRAWDeviceInterface* m_setup = new CRAWDeviceInterface(nullptr, 7007, "Raw", "", "");
  CTaviRaw* m_driver = nullptr;
  TPostRecordingLink m_link;
};

TEST_F(RawDriver, FramesWithEscapedAmblesAndChecksum) {
  Make("\\x02", "\\x03", true);
  EXPECT_EQ(m_driver->BuildFrame("ABC"), Bytes({0x02, 'A', 'B', 'C', 0x03, 'A' ^ 'B' ^ 'C' ^ 0x03}));
}

TEST_F(RawDriver, AmblesAreCutTo16Characters) {
  Make("ABCDEFGHIJKLMNOPQRST", "", false);
  EXPECT_EQ(m_driver->BuildFrame("x"), "ABCDEFGHIJKLMNOPx");
}

TEST_F(RawDriver, EmptyFrameAndChecksumOfNothing) {
  Make("", "", true);
  EXPECT_EQ(m_driver->BuildFrame(""), std::string(1, '\0'));
  TearDown();
  m_setup = new CRAWDeviceInterface(nullptr, 7007, "Raw", "", "");
  Make("", "", false);
  EXPECT_EQ(m_driver->BuildFrame("\\xE1\\xC7"), Bytes({0xE1, 0xC7}));  // Arabic off: unchanged
}

TEST_F(RawDriver, ArabicModeAndLineLengthFromTheRegistry) {
  ASSERT_TRUE(WriteRegistryDWord(SettingsRegistryKey().c_str(), "TaviRAW4Arabic", 1));
  ASSERT_TRUE(WriteRegistryDWord(SettingsRegistryKey().c_str(), "TaviRAW4ArabicLength", 10));
  ASSERT_TRUE(WriteRegistryDWord(SettingsRegistryKey().c_str(), "TaviRAW5Arabic", 2));
  Make("", "\\r\\n", false);
  EXPECT_EQ(m_driver->BuildFrame("\\xE1\\xE3\\xC7"), Bytes({' ', ' ', ' ', ' ', ' ', 0xA8, 0xE5, 0xE4, '\r', '\n'}));
  // An escaped zero byte ends the text handed to the transcoder.
  EXPECT_EQ(m_driver->BuildFrame("ab\\000cd"), "        ab");
}

TEST(RawPort, SendRawDataGoesOutFramed) {
  test_support::TempDir registry;
  test_support::ScopedEnv registryEnv("HALCYRA_REGISTRY", registry.path());
  TPtyDevice device(6);
  TPostRecordingLink link;
  auto* setup = new CRAWDeviceInterface(nullptr, 7007, "Raw", "", "");
  setup->Port().PortNr = 6;
  setup->Preamble = "<";
  setup->Postamble = ">\\n";
  TInterfaceThread* driver = CTaviRaw::Create(setup, &link);
  driver->StartInterface();
  driver->StartSendThread();
  auto* ignored = new CActVSSetArmed(1, true);
  driver->PostServerMessage(ignored);
  ignored->Release();
  auto* raw = new CAtySendRawData(1, "Raw", "hello");
  driver->PostServerMessage(raw);
  raw->Release();
  EXPECT_EQ(device.ReadUntil("\n"), "<hello>\n");
  ASSERT_TRUE(device.Write("ignored\r\n"));
  driver->StopSendThread(500);
  driver->StopInterface(500);
  EXPECT_TRUE(link.Sent().empty());
  setup->Release();
}

}  // namespace
