// The action database from outside: a TaviDB.mdb file (target tavidb) and
// query requests (target dbquery, built with FUZZ_DB_QUERIES).
//
// tavidb: a small database made at start-up (a few actions and an alarm) is
// written anew and patched by the records behind input byte 0:
// [u8 where][u16 offset][u8 length][bytes]; where 0 is the header page, 1 the
// setup area, 2+ a table page. Bit 1 of byte 0 reseals a patched 4096-byte
// header, so the checks behind its CRC are reached. The engine then opens the
// file, the setup slots are read and an action query is walked with GetFirst
// and GetNext.
//
// dbquery: the input is one request as DB_HandleQuery takes it (tag, client,
// binary query message), on the database made at start-up. Like the server
// when its clients go, the harness frees the queries of the clients it has
// seen every few hundred inputs.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "actiondb/db_crc32.h"
#include "actiondb/db_format.h"
#include "actiondb/exports/tavidb.h"
#include "messages/queries/db_queries.h"
#include "messages/tavi_message.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kPages = 16;
std::string g_folder;
std::string g_file;
std::vector<std::pair<off_t, std::vector<uint8_t>>> g_image;  // the data extents of the template
off_t g_size = 0;

std::mutex g_lock;
std::condition_variable g_answered;
std::vector<std::vector<uint8_t>> g_answers;

void Callback(void*, bool answer, const TDB_DataBlock* block) {
  if (!answer || block == nullptr || block->Size < 16) return;
  std::lock_guard<std::mutex> lock(g_lock);
  // Only the first answers after a request are read; queries sent without
  // waiting must not grow the list without bound.
  if (g_answers.size() >= 64) return;
  g_answers.emplace_back(block->Data, block->Data + block->Size);
  g_answered.notify_all();
}

[[noreturn]] void Fail(const char* what, int32_t err) {
  std::fprintf(stderr, "database for fuzzing: %s failed (%d)\n", what, err);
  abort();
}

bool Start() {
  int32_t err = 0;
  return DB_Start(nullptr, Callback, nullptr, nullptr, nullptr, nullptr, g_file.c_str(), &err);
}

std::vector<uint8_t> Binary(CTaviMessage* message) {
  std::vector<uint8_t> bytes(4096);
  int32_t error = 0, used = 0;
  if (!CTaviMessage::WriteBinary(message, bytes.data(), int32_t(bytes.size()), error, used)) used = 0;
  message->Release();
  bytes.resize(size_t(used));
  return bytes;
}

// Sends the query; the key of its answer (the handle of a create, the entry's
// key otherwise), -1 when none came within 200 ms.
int64_t Ask(CTaviMessage* query) {
  std::vector<uint8_t> request(12, 0);
  request[0] = 1;
  std::vector<uint8_t> bytes = Binary(query);
  request.insert(request.end(), bytes.begin(), bytes.end());
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.clear();
  }
  TDB_DataBlock block{request.data(), int32_t(request.size())};
  int32_t err = 0;
  if (!DB_HandleQuery(&block, &err)) return -1;
  std::unique_lock<std::mutex> lock(g_lock);
  if (!g_answered.wait_for(lock, std::chrono::milliseconds(200), [] { return !g_answers.empty(); })) return -1;
  const std::vector<uint8_t>& answer = g_answers.front();
  if (answer.size() < 24) return -1;
  int64_t key = 0;
  std::memcpy(&key, answer.data() + 16, 8);
  return key;
}

void MakeTemplate() {
  std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/tavidb-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", 0);
  g_folder = pattern;
  std::atexit([] {
    unlink(g_file.c_str());
    rmdir(g_folder.c_str());
  });
  g_file = g_folder + "/TaviDB.mdb";
  int32_t err = 0;
  if (!DB_Create(g_file.c_str(), kPages * tavidb::kCreatePageSize, false, &err)) Fail("DB_Create", err);
  if (!Start()) Fail("DB_Start", 0);
  int32_t error = 0, used = 0;
  const char text[] = "CustomAction(1,\"open\")";
  CTaviMessage* action = CTaviMessage::CreateFromText(text, int32_t(sizeof text - 1), error, used);
  if (action == nullptr) abort();
  std::vector<uint8_t> bytes = Binary(action);
  int64_t id = 0;
  for (int i = 0; i < 3; ++i) DB_LogAction(bytes.data(), int32_t(bytes.size()), 1000 + i, 739000, "x", &id, &err);
  DB_LogAlarm(2000, 739000, 5, 1, "alarm", &id, &err);
  DB_Stop();
  const int fd = open(g_file.c_str(), O_RDONLY);
  g_size = lseek(fd, 0, SEEK_END);
  off_t at = 0;
  for (;;) {
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) break;
    const off_t hole = lseek(fd, data, SEEK_HOLE);
    std::vector<uint8_t> extent(size_t(hole - data));
    if (pread(fd, extent.data(), extent.size(), data) != ssize_t(extent.size())) abort();
    g_image.emplace_back(data, std::move(extent));
    at = hole;
  }
  close(fd);
}

void WriteFile(const uint8_t* data, size_t size) {
  const int fd = open(g_file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  for (const auto& [offset, bytes] : g_image) {
    if (pwrite(fd, bytes.data(), bytes.size(), offset) != ssize_t(bytes.size())) abort();
  }
  if (ftruncate(fd, g_size) != 0) abort();
  const bool reseal = size > 0 && (data[0] & 2) != 0;
  size_t at = 1;
  while (at + 4 <= size) {
    const uint8_t where = data[at];
    const uint16_t offset = uint16_t(data[at + 1] | data[at + 2] << 8);
    size_t length = data[at + 3];
    at += 4;
    if (length > size - at) length = size - at;
    off_t base = 0;
    if (where == 1) {
      base = tavidb::kCreateSetupAreaOffset;
    } else if (where >= 2) {
      base = tavidb::kCreatePageAreaOffset + off_t((where - 2) % kPages) * tavidb::kCreatePageSize;
    }
    if (pwrite(fd, data + at, length, base + offset) != ssize_t(length)) abort();
    at += length;
    if (reseal && offset < 4096) {
      uint8_t header[4096];
      if (pread(fd, header, sizeof header, base) == ssize_t(sizeof header)) {
        uint32_t magic = 0;
        std::memcpy(&magic, header, 4);
        tavidb::DB_HeaderSeal(header, magic);
        if (pwrite(fd, header, sizeof header, base) != ssize_t(sizeof header)) abort();
      }
    }
  }
  close(fd);
}

[[maybe_unused]] void OpenAndWalk() {
  if (!Start()) return;
  if (DB_OpenRegistry()) {
    std::vector<uint8_t> setup(1 << 16);
    DB_RegRead(setup.data(), int32_t(setup.size()));
    DB_CloseRegistry();
  }
  DB_Infos infos;
  int32_t err = 0;
  DB_GetInfos(&infos, &err);
  const int64_t handle = Ask(new CDBQCreateActionQuery(0));
  if (handle > 0) {
    int64_t key = Ask(new CDBQGetFirst(handle));
    for (int n = 0; key > 0 && n < 64; ++n) key = Ask(new CDBQGetNext(handle, key));
  }
  DB_Stop();
}

[[maybe_unused]] void Query(const uint8_t* data, size_t size) {
  static const bool started = [] {
    WriteFile(nullptr, 0);
    if (!Start()) return false;
    // Query threads may still answer when the run ends: stop them before the
    // answer list and its lock are destroyed.
    std::atexit([] { DB_Stop(); });
    return true;
  }();
  if (!started) abort();
  static std::set<int32_t> clients;
  static int inputs = 0;
  if (size >= 12) {
    int32_t client = 0;
    std::memcpy(&client, data + 8, 4);
    clients.insert(client);
  }
  TDB_DataBlock block{data, int32_t(size)};
  int32_t err = 0;
  DB_HandleQuery(&block, &err);
  if (++inputs % 256 == 0) {
    for (int32_t client : clients) DB_FreeClientQueries(client);
    clients.clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeTemplate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef FUZZ_DB_QUERIES
  Query(data, size);
#else
  WriteFile(data, size);
  OpenAndWalk();
#endif
  return 0;
}
