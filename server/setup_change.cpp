#include "server/setup_change.h"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <future>
#include <memory>

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "server/file_transfer.h"
#include "server/global_vars.h"
#include "setupmodel/setup_stream_file.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"
#include "setupmodel/setup_handler.h"

namespace {

// The setup in force as a tree, and the factory that built it; false without one.
bool CopyCurrentSetup(TaviServerGlobalVarsRef& globals, TQsmRegistry& tree, const TServerSetupFactory*& factory) {
  CAutoMultiLock lock(globals.GetSetupLock());
  CServerServerSetup* current = globals.GetSetup();
  if (current == nullptr) return false;
  current->SaveToTree(tree);
  factory = &current->ServerFactory();
  return true;
}

// Writes the changed copy as a .set stream into a new temporary file (0600);
// -1 on failure.
int WriteSetupFile(CServerServerSetup& setup) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  setup.SaveToTree(tree);
  TRegMemoryStream stream;
  tree.Write(stream);
  const int fd = CreateTemporaryFile();
  if (fd < 0) return -1;
  try {
    RewriteSetupFile(fd, stream.Written());
  } catch (...) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TSetupStore HandOverSetupFile(TaviServerGlobalVarsRef& globals, int fd) {
  lseek(fd, 0, SEEK_SET);
  // The database stores the tree and hands it to the setup handler.
  if (globals.GetDatabaseObject() != nullptr) return globals.StoreSetupInDatabase(fd);
  TQsmRegistry* tree = ReadSetupTreeFromFile(fd);
  std::unique_ptr<NewSetupInfo> info = tree != nullptr ? globals.BuildNewSetup(tree) : nullptr;
  if (info == nullptr) return TSetupStore::kRefused;
  std::future<bool> applied = info->Applied.get_future();
  if (!globals.HandOverNewSetup(std::move(info))) return TSetupStore::kPending;
  return WaitUntilInForce(applied) ? TSetupStore::kInForce : TSetupStore::kNotInForce;
}

bool WaitUntilInForce(std::future<bool>& applied, int32_t timeout_ms) {
  try {
    return applied.wait_for(std::chrono::milliseconds(timeout_ms)) == std::future_status::ready && applied.get();
  } catch (const std::future_error&) {
    return false;  // the setup went without coming into force
  }
}

const char* SetupStoreFailureText(TSetupStore outcome) {
  switch (outcome) {
    case TSetupStore::kRefused:
      return "SETUP FILE CORRUPT";
    case TSetupStore::kPending:
      return "SETUP UPDATE PENDING";
    case TSetupStore::kNotStored:
      return "STORING SETUP FAILED";
    case TSetupStore::kNotInForce:
    case TSetupStore::kInForce:
      break;
  }
  return "SETUP NOT IN FORCE";
}

TSetupChangeResult ApplySetupChange(TaviServerGlobalVarsRef& globals, const TSetupChange& change) {
  if (globals.IsSetupUpdatePending()) return TSetupChangeResult::kPending;
  int fd = -1;
  try {
    TQsmRegistry current(CServerSetupObject::kRootName);
    const TServerSetupFactory* factory = nullptr;
    if (!CopyCurrentSetup(globals, current, factory)) return TSetupChangeResult::kNoSetup;
    auto copy = std::make_unique<CServerServerSetup>(factory);
    copy->LoadFromTree(current);
    if (!change(*copy)) return TSetupChangeResult::kNotChanged;
    fd = WriteSetupFile(*copy);
  } catch (const std::exception& e) {
    DebugOutError("Changing the setup failed: %s\n", e.what());
    return TSetupChangeResult::kRefused;
  } catch (...) {
    DebugOutError("Changing the setup failed\n");
    return TSetupChangeResult::kRefused;
  }
  if (fd < 0) {
    DebugOutError("Changing the setup failed: cannot write the setup file\n");
    return TSetupChangeResult::kRefused;
  }
  const TSetupStore handed = HandOverSetupFile(globals, fd);
  close(fd);
  if (handed == TSetupStore::kInForce) return TSetupChangeResult::kApplied;
  return handed == TSetupStore::kPending ? TSetupChangeResult::kPending : TSetupChangeResult::kRefused;
}
