#include "base/exception.h"
#include "base/file_helpers.h"
#include "base/virtual_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VirtualBufferTest, TelegramBufferSizesCommitAStepAndGrowToTheMaximum) {
  TVirtualBuffer buffer(1024, 1048576, 4096);
  EXPECT_EQ(buffer.Committed(), 4096u);
  EXPECT_EQ(buffer.Maximum(), 1048576u);
  uint8_t* const start = buffer.Data();
  std::memset(start, 0xAB, buffer.Committed());

  buffer.Grow(1048576);
  EXPECT_EQ(buffer.Committed(), 1048576u);
  EXPECT_EQ(buffer.Data(), start) << "growing keeps the address";
  EXPECT_EQ(buffer.Data()[4095], 0xAB) << "committed bytes are kept";
  buffer.Data()[1048575] = 1;  // the last byte is writable
}

TEST(VirtualBufferTest, GrowingPastTheMaximumFailsAndChangesNothing) {
  TVirtualBuffer buffer(1024, 1048576, 4096);
  try {
    buffer.Grow(1048577);
    FAIL() << "no exception";
  } catch (const EException& e) {
    EXPECT_STREQ(e.Message(), "TVirtualBuffer: Can't grow any more.");
    EXPECT_EQ(e.Code(), 210);
  }
  EXPECT_EQ(buffer.Committed(), 4096u);
}

TEST(VirtualBufferTest, SizesAreRoundedToSteps) {
  const uint32_t page = GetPageSize();
  struct Case {
    uint32_t ask;
    uint32_t committed;
  };
  TVirtualBuffer buffer(0, 1048576, 4096);
  EXPECT_EQ(buffer.Committed(), 0u);
  EXPECT_EQ(buffer.Step() % page, 0u);
  const Case cases[] = {{1, 4096}, {4096, 4096}, {4097, 8192}, {65535, 65536}, {0, 0}};
  for (const Case& c : cases) {
    buffer.Grow(c.ask);
    EXPECT_EQ(buffer.Committed(), c.committed) << c.ask;
  }
}

TEST(VirtualBufferTest, StepIsRoundedUpToPagesAndMaximumToTheRequestedStep) {
  const uint32_t page = GetPageSize();
  TVirtualBuffer buffer(1, 10000, 1000);
  EXPECT_EQ(buffer.Step(), page);
  EXPECT_EQ(buffer.Maximum(), 10000u);
  EXPECT_EQ(buffer.Committed(), page);
  TVirtualBuffer odd(0, 10001, 1000);
  EXPECT_EQ(odd.Maximum(), 11000u);
}

TEST(VirtualBufferTest, ShrinkingByLessThanAStepKeepsTheMemory) {
  TVirtualBuffer buffer(0, 1048576, 4096);
  buffer.Grow(65536);
  std::memset(buffer.Data(), 0x5A, 65536);
  buffer.Grow(61440);  // one step less: kept
  EXPECT_EQ(buffer.Committed(), 61440u);
  buffer.Grow(65536);
  EXPECT_EQ(buffer.Data()[65535], 0x5A) << "memory of a small shrink stays";

  buffer.Grow(8192);  // far smaller: the tail is given back
  EXPECT_EQ(buffer.Committed(), 8192u);
  EXPECT_EQ(buffer.Data()[8191], 0x5A);
  buffer.Grow(65536);
  EXPECT_EQ(buffer.Data()[8191], 0x5A);
  EXPECT_EQ(buffer.Data()[65535], 0) << "given back memory returns zeroed";
}

TEST(VirtualBufferTest, WithoutMaximumItGrowsByMoving) {
  TVirtualBuffer buffer(100, 0, 4096);
  EXPECT_EQ(buffer.Committed(), 4096u);
  std::memset(buffer.Data(), 0x11, 4096);
  buffer.Grow(3 * 1048576);
  EXPECT_EQ(buffer.Committed(), 3u * 1048576u);
  EXPECT_EQ(buffer.Data()[4095], 0x11);
  buffer.Data()[3 * 1048576 - 1] = 2;
}

}  // namespace
