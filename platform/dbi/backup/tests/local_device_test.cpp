/*
 * Checks the range accumulator, the device interface that backup reads go through, and the text of
 * write errors. The device is tried out with an implementation over a vector in memory: Open
 * borrows the vector and takes a reference to an optional decrypter, ReadBlock copies and then
 * decrypts, and Close lets go of both. Reads work between Open and Close, so the vector has to
 * live that long. A static counter of destroyed devices shows that the last reference frees the
 * object through the interface.
 */
#include "platform/dbi/backup/local_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/decrypter.h"

namespace {

using Zantor::ReferencePointer;

TEST(RangeAccumulator, SmallerFirstAndThirdLargerSecondAndFourth) {
  TDBIRangeAccumulator r;
  r.Offer(10, 20, 30, 40);
  EXPECT_EQ(std::vector<uint64_t>(r.Values, r.Values + 4), (std::vector<uint64_t>{10, 20, 30, 40}));
  // The first and third values keep the smaller number, the second and fourth the larger: 5
  // replaces 10 and 45 replaces 40, while 15 loses to 20 and 35 to 30.
  r.Offer(5, 15, 35, 45);
  EXPECT_EQ(std::vector<uint64_t>(r.Values, r.Values + 4), (std::vector<uint64_t>{5, 20, 30, 45}));
  r.Offer(7, 25, 29, 41);
  EXPECT_EQ(std::vector<uint64_t>(r.Values, r.Values + 4), (std::vector<uint64_t>{5, 25, 29, 45}));
  // An unset value takes the offered one, whatever it is.
  TDBIRangeAccumulator partly;
  // Each value is unset or set on its own. The second one holds 100 and turns down 60; the other
  // three take what is offered.
  partly.Values[1] = 100;
  partly.Offer(50, 60, 70, 80);
  EXPECT_EQ(std::vector<uint64_t>(partly.Values, partly.Values + 4), (std::vector<uint64_t>{50, 100, 70, 80}));
}

struct MemoryOpenParams : TDBILocalDeviceOpenParams {
  // Passes the size of the derived struct to the base, which is how Open recognizes the type
  // behind the base reference.
  MemoryOpenParams() : TDBILocalDeviceOpenParams(sizeof(MemoryOpenParams)) {}
  // Borrowed, not copied: the vector must outlive the open device.
  const std::vector<uint8_t>* bytes = nullptr;
  TDBIDecrypter* decrypter = nullptr;
};

// A device over bytes in memory, decrypting with a caller's decrypter.
class MemoryDevice : public TDBILocalDevice {
 public:
  int32_t Open(const TDBILocalDeviceOpenParams& parameters) override {
    // This check has to come before the cast, which is valid only for a MemoryOpenParams. Another
    // size gives 203, and the device stays as it was.
    if (parameters.Size != sizeof(MemoryOpenParams)) return 203;
    const auto& p = static_cast<const MemoryOpenParams&>(parameters);
    bytes_ = p.bytes;
    decrypter_ = p.decrypter;
    return 0;
  }
  void Close() override {
    bytes_ = nullptr;
    decrypter_.Release();
  }
  bool IsOpen() override { return bytes_ != nullptr; }
  bool ReadBlock(void* destination, uint32_t count, uint64_t position, uint32_t iv_low, uint32_t iv_high) override {
    // The position is compared with the size first, so the subtraction can't wrap, and no sum of
    // position and count can overflow. With 64 bytes, 8 at 56 fit; at 57 there are 7 left and the
    // read fails.
    if (!bytes_ || position > bytes_->size() || bytes_->size() - position < count) return false;
    std::memcpy(destination, bytes_->data() + position, count);
    if (decrypter_) decrypter_->Decrypt(destination, count, iv_low, iv_high);
    return true;
  }
  Zantor::Buffer::PtrType ReadAttachedBlock(uint8_t (&identifier)[16], bool& checksum_ok) override {
    std::memset(identifier, 0, 16);
    checksum_ok = true;
    return {};
  }
  bool GetFileIdentity(uint8_t (&guid)[16], bool& flag) override {
    if (!IsOpen()) return false;
    std::memset(guid, 0x47, 16);
    flag = false;
    return true;
  }
  static int destroyed;
  ~MemoryDevice() override { ++destroyed; }

 private:
  const std::vector<uint8_t>* bytes_ = nullptr;
  ReferencePointer<TDBIDecrypter> decrypter_;
};
int MemoryDevice::destroyed = 0;

TEST(LocalDevice, AnImplementationIsCountedThroughTheInterface) {
  MemoryDevice::destroyed = 0;
  std::vector<uint8_t> bytes(64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  {
    ReferencePointer<TDBILocalDevice> device(new MemoryDevice);
    // Both pointers share the object's own count. The inner block ends before the counter is
    // checked, so both are gone by then and the object must have been deleted once.
    ReferencePointer<TDBILocalDevice> second = device;
    EXPECT_EQ(device->ReferenceCount(), 2);
    MemoryOpenParams params;
    params.bytes = &bytes;
    EXPECT_FALSE(device->IsOpen());
    uint8_t guid[16];
    bool flag = true;
    EXPECT_FALSE(device->GetFileIdentity(guid, flag));
    EXPECT_EQ(device->Open(params), 0);
    EXPECT_TRUE(device->IsOpen());
    uint8_t block[8];
    ASSERT_TRUE(device->ReadBlock(block, 8, 56, 0, 0));
    EXPECT_EQ(block[0], 56);
    EXPECT_FALSE(device->ReadBlock(block, 8, 57, 0, 0));
    EXPECT_TRUE(device->GetFileIdentity(guid, flag));
    EXPECT_FALSE(flag);
    device->Close();
    // A second Close finds nothing left to release and must do no harm.
    device->Close();
    EXPECT_FALSE(device->IsOpen());
  }
  EXPECT_EQ(MemoryDevice::destroyed, 1);
}

TEST(BWErrorOut, ExceptionTextOrUnknownInTheOperation) {
  EXPECT_EQ(BWErrorText(Zantor::ZantorException("Disk full", 0, 0).what(), "TSlotWriteBuffer::~TSlotWriteBuffer"),
            "Disk full in TSlotWriteBuffer::~TSlotWriteBuffer");
  EXPECT_EQ(BWErrorText(nullptr, "TZBKBackupWriter::CloseDevice"),
            "Unknown exception occured in TZBKBackupWriter::CloseDevice");
  EXPECT_STREQ(kBWErrorSource, "BW");
  EXPECT_EQ(kBWErrorLevel, 18);
  // The default filter (limit 4) holds the line back; writing it must not fail.
  BWErrorOut(std::runtime_error("x"), "op");
  BWErrorOut("op");
}

}  // namespace
