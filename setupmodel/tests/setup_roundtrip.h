// Reading a setup fixture into the test setup and writing it back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "setupmodel/tests/fixture_files.h"
#include "setupmodel/tests/test_setup.h"

inline std::unique_ptr<TQsmRegistry> TreeOf(const std::string& bytes) {
  TRegMemoryStream stream(bytes);
  return std::make_unique<TQsmRegistry>(setfile::kSetupRootName, stream);
}

// The stream of the setup after reading `bytes` into it and writing it into a new tree.
inline std::string LoadAndSave(TTestSetup& setup, const std::string& bytes) {
  setup.Load(TreeOf(bytes)->Root());
  TQsmRegistry saved(setfile::kSetupRootName);
  setup.Save(saved.Root());
  return StreamOf(saved);
}

// Read, write, read the written stream into a second setup and write again.
inline void ExpectRoundTrip(const std::string& fixture, const TRessourceFactory* factory) {
  const std::string input = ReadFixture(fixture);
  {
    TTestSetup first(factory);
    const std::string saved = LoadAndSave(first, input);
    EXPECT_EQ(saved.size(), input.size());
    EXPECT_TRUE(saved == input) << "the setup is not written back byte for byte";
    TTestSetup second(factory);
    EXPECT_TRUE(LoadAndSave(second, saved) == input);
  }
  EXPECT_EQ(TTestOwner::Alive(), 0) << "a reference cycle kept owners alive";
}
