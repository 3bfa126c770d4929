#include "framework/base/huge_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"

namespace Zantor {
namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/halcyra-framework-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::u16string operator/(const char* name) const { return AnsiToWide(path_ + "/" + name); }
  std::string Narrow(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

struct Hooked : THugeFileStream {
  void OnError(uint32_t code, const char* operation) override { calls.push_back(std::to_string(code) + " " + operation); }
  std::vector<std::string> calls;
};

TEST(HugeFileStream, DispositionsMapOntoOpen) {
  TempFolder folder;
  ReferencePointer<THugeFileStream> stream(new THugeFileStream);
  stream->SetFileName(folder / "f");
  EXPECT_EQ(stream->Open(kGenericRead, 0, kOpenExisting, 0), 2u);
  EXPECT_EQ(stream->Open(kGenericRead | kGenericWrite, 0, kCreateNew, 0), 0u);
  EXPECT_FALSE(stream->AlreadyExisted());
  stream->WriteBuffer("12345", 5);
  EXPECT_EQ(stream->Open(kGenericWrite, 0, kCreateNew, 0), 80u);
  EXPECT_EQ(stream->Handle(), -1);  // a failed open leaves the stream closed
  EXPECT_EQ(stream->Open(kGenericRead | kGenericWrite, 0, kOpenAlways, 0), 0u);
  EXPECT_TRUE(stream->AlreadyExisted());
  EXPECT_EQ(stream->Size(), 5u);
  EXPECT_EQ(stream->Open(kGenericRead | kGenericWrite, 0, kCreateAlways, 0), 0u);
  EXPECT_TRUE(stream->AlreadyExisted());
  EXPECT_EQ(stream->Size(), 0u);
  EXPECT_EQ(stream->Open(kGenericRead, 0, 9, 0), 87u);
  stream->SetFileName(AnsiToWide("/tmp"));
  EXPECT_EQ(stream->Open(kGenericRead, 0, kOpenExisting, 0), 5u);
  try {
    THugeFileStream missing(folder / "missing", kGenericRead, 0, kOpenExisting, 0);
    ADD_FAILURE();
  } catch (const SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_NE(e.Message().find("in THugeFileStream::CheckedOpen: file create/open error!"), std::string::npos);
  }
}

TEST(HugeFileStream, SizesAndPositionsBeyond4GiB) {
  TempFolder folder;
  ReferencePointer<THugeFileStream> stream(new THugeFileStream(folder / "big", kGenericRead | kGenericWrite, 0,
                                                               kCreateAlways, 0));
  ASSERT_TRUE(stream->TrySetFileSize(0xFFFFFFFFull, false));
  EXPECT_EQ(stream->Size(), 0xFFFFFFFFull);
  EXPECT_EQ(stream->Seek(0, kSeekCurrent), 0u);
  EXPECT_EQ(stream->SeekTo(0x100000010ull), 0x100000010ull);
  stream->WriteBuffer("end", 3);
  EXPECT_EQ(stream->Size(), 0x100000013ull);
  EXPECT_EQ(stream->Seek(-3, kSeekEnd), 0x100000010ull);
  char text[4] = {};
  stream->ReadBuffer(text, 3);
  EXPECT_STREQ(text, "end");
  EXPECT_THROW(stream->ReadBuffer(text, 1), SystemException);
  // Growing keeps the position; shrinking below it moves it to the new end.
  stream->SeekTo(100);
  EXPECT_TRUE(stream->TrySetFileSize(0x200000000ull, true));
  EXPECT_EQ(stream->Seek(0, kSeekCurrent), 100u);
  stream->SetFileSize(50, false);
  EXPECT_EQ(stream->Seek(0, kSeekCurrent), 50u);
  EXPECT_EQ(stream->Size(), 50u);
  stream->SeekTo(10);
  stream->Truncate();
  EXPECT_EQ(stream->Size(), 10u);
  stream->Flush();
}

TEST(HugeFileStream, ClosedStreamCallsTheHookThenRaises) {
  ReferencePointer<Hooked> stream(new Hooked);
  char buffer[4];
  try {
    stream->Read(buffer, 4);
    ADD_FAILURE();
  } catch (const SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 6);
    EXPECT_NE(e.Message().find("] in THugeHandleStream::Read"), std::string::npos);
  }
  ASSERT_EQ(stream->calls.size(), 2u);
  EXPECT_EQ(stream->calls[0], "6 Zantor::THugeHandleStream::Read");
  EXPECT_EQ(stream->calls[1], "6 THugeHandleStream::Read");
  EXPECT_EQ(stream->LastError(), 6);
  EXPECT_FALSE(stream->TryTruncate());
  EXPECT_EQ(stream->calls.back(), "6 Zantor::THugeHandleStream::TryTruncate");
  EXPECT_THROW(stream->Size(), SystemException);
  EXPECT_THROW(stream->Write("x", 1), SystemException);
}

TEST(HugeFileStream, DeleteOnClose) {
  TempFolder folder;
  {
    ReferencePointer<THugeFileStream> stream(
        new THugeFileStream(folder / "temp", kGenericWrite, 0, kCreateNew, kFileFlagDeleteOnClose));
    EXPECT_TRUE(stream->DeleteOnClose());
    EXPECT_TRUE(Exists(folder.Narrow("temp")));
  }
  EXPECT_FALSE(Exists(folder.Narrow("temp")));
  ReferencePointer<THugeFileStream> stream(new THugeFileStream(folder / "kept", kGenericWrite, 0, kCreateNew, 0));
  stream->SetDeleteOnClose(true);
  stream->Close();
  stream->Close();
  EXPECT_FALSE(Exists(folder.Narrow("kept")));
  EXPECT_EQ(stream->FileName(), u"");
  // Without a name nothing is deleted.
  ReferencePointer<THugeFileStream> nameless(new THugeFileStream);
  nameless->SetDeleteOnClose(true);
  nameless->Close();

  // Reopen reads an existing file under its new name.
  ReferencePointer<THugeFileStream> writer(new THugeFileStream(folder / "a", kGenericWrite, 0, kCreateNew, 0));
  writer->WriteBuffer("abc", 3);
  writer->Close();
  ReferencePointer<THugeFileStream> reader(new THugeFileStream);
  EXPECT_EQ(reader->Reopen(folder / "a"), 0u);
  EXPECT_EQ(reader->Size(), 3u);
  EXPECT_EQ(reader->Reopen(folder / "none"), 2u);
}

TEST(OverlappedStruct, TransfersAtOffsetsAndChecksTheCount) {
  TempFolder folder;
  ReferencePointer<THugeFileStream> stream(new THugeFileStream(folder / "data", kGenericRead | kGenericWrite, 0,
                                                               kCreateNew, kFileFlagOverlapped));
  std::vector<char> data(4196, 'x');
  TOverlappedStruct write;
  EXPECT_TRUE(write.WriteFile(stream.Get(), 0, data.data(), static_cast<uint32_t>(data.size())));
  EXPECT_EQ(write.GetOverlappedResult(), 4196u);
  EXPECT_TRUE(write.WriteFile(stream.Get(), 0x100000000ull, "far", 3));
  EXPECT_EQ(stream->Size(), 0x100000003ull);
  TOverlappedStruct read;
  char far[3];
  EXPECT_TRUE(read.ReadFile(stream.Get(), 0x100000000ull, far, 3));
  EXPECT_EQ(std::string(far, 3), "far");
  stream->SetFileSize(4196, false);
  std::vector<char> buffer(4096);
  try {
    read.ReadFile(stream.Get(), 4096, buffer.data(), 4096);
    ADD_FAILURE();
  } catch (const ZantorException& e) {
    EXPECT_EQ(e.WideMessage(), u"TOverlappedStruct::GetOverlappedResult(Transferred=100,ToTransfer=4096)");
    EXPECT_EQ(e.ClassValue(), 0);
  }
  // The record is idle again and the stream is held only by its owner.
  EXPECT_EQ(stream->ReferenceCount(), 1);
  ReferencePointer<THugeFileStream> closed(new THugeFileStream);
  try {
    read.ReadFile(closed.Get(), 0, buffer.data(), 1);
    ADD_FAILURE();
  } catch (const SystemException& e) {
    EXPECT_NE(e.Message().find("in TOverlappedStruct::ReadFile"), std::string::npos);
  }
  EXPECT_EQ(closed->ReferenceCount(), 1);
}

}  // namespace
}  // namespace Zantor
