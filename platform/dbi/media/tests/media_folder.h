#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/base/text_convert.h"

// A fresh temporary folder for each test of the media files.
class MediaFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/halcyra-media-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }

  std::string Path(const char* name) const { return folder_ + "/" + name; }
  static std::u16string Wide(const std::string& path) { return Zantor::AnsiToWide(path); }
  static std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  std::string folder_;
};
