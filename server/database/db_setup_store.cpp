// Reading and storing the setup tree in the action database.
#include "server/database/db_setup_store.h"

#include <cstring>
#include <exception>
#include <memory>

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "server/database/db_hack_object.h"
#include "server/database/db_registry_stream.h"
#include "server/database/db_thread.h"
#include "server/global_vars.h"
#include "setupmodel/setup_stream_file.h"
#include "setupmodel/registry.h"
#include "setupmodel/setup_handler.h"

namespace {

constexpr const char* kRootName = "Halcyra Parameters";
constexpr int64_t kMegabyte = 1048576;

int32_t Int32At(const DB_Infos& info, size_t offset) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info) + offset;
  return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                              uint32_t(bytes[3]) << 24);
}

int32_t Clamped(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// "Globals/Internals" below the root, or null; nothing is created.
TQsmRegNode* InternalsOf(TQsmRegistry& tree) {
  TQsmRegNode* globals = tree.Root().OpenKey("Globals", false);
  return globals != nullptr ? globals->OpenKey("Internals", false) : nullptr;
}

const TQsmRegNode* InternalsOf(const TQsmRegistry& tree) {
  const TQsmRegNode* globals = tree.Root().OpenKey("Globals");
  return globals != nullptr ? globals->OpenKey("Internals") : nullptr;
}

}  // namespace

TDatabaseFigures DatabaseFiguresOf(const DB_Infos& info) {
  TDatabaseFigures figures{};
  // The area's size is the product of the two factors; 64 bits, so that 2048 MB
  // and more keep their value.
  const int64_t database = static_cast<int64_t>(Int32At(info, 40)) * Int32At(info, 44);
  figures.DatabaseSize = Clamped(database / kMegabyte + 32);
  figures.DatabaseUsed = Int32At(info, 56);
  figures.RegistrySize = Clamped(Int32At(info, 16) / kMegabyte + 1);
  figures.RegistryUsed = Int32At(info, 20);
  figures.DatabaseInRingMode = reinterpret_cast<const uint8_t*>(&info)[28] != 0;
  figures.AlarmRingPercent = Int32At(info, 104) / 1000;
  return figures;
}

bool SerialiseSetup(const TQsmRegistry& tree, TStoredSetup& setup) {
  try {
    TRegMemoryStream stream;
    tree.Write(stream);
    setup.Bytes = stream.Written();
    const TQsmRegNode* internals = InternalsOf(tree);
    setup.HasInternals = internals != nullptr;
    setup.HasAlarmRingPercent = internals != nullptr && internals->ReadInt("AlarmRingPercent", setup.AlarmRingPercent);
    return true;
  } catch (const std::exception& error) {
    DebugOutError("The setup cannot be written: %s\n", error.what());
  } catch (...) {
    DebugOutError("The setup cannot be written\n");
  }
  return false;
}

bool CDBThread::SetupAreaWritten() {
  CDBReadProxyRegStream stream(m_binding);
  return stream.IsOpened();
}

int32_t CDBThread::ReadSetupFromDatabase(TQsmRegistry*& tree, std::string* stored) {
  tree = nullptr;
  if (!m_binding.IsLoaded()) return DBRES_LIBRARY_MISSING;
  std::unique_ptr<TQsmRegistry> read;
  try {
    CDBReadProxyRegStream stream(m_binding);
    read = std::make_unique<TQsmRegistry>(kRootName, stream);
    if (stored != nullptr) {
      TRegMemoryStream copy;
      read->Write(copy);
      *stored = copy.Written();
    }
    TQsmRegNode* internals = InternalsOf(*read);
    if (internals == nullptr) {
      DebugOut("Cannot open node for rewriting DB internal settings...\n");
    } else {
      // The engine starts with its default alarm space: the stored value is
      // handed back first, so that the figures keep it.
      int32_t percent = 0;
      if (internals->ReadInt("AlarmRingPercent", percent))
        m_binding.DB_SetAlarmSpaceRelation(static_cast<int32_t>(static_cast<int64_t>(percent) * 1000));
      DB_Infos info{};
      int32_t error = 0;
      if (m_binding.DB_GetInfos(&info, &error)) {
        const TDatabaseFigures figures = DatabaseFiguresOf(info);
        internals->WriteInt("DatabaseSize", figures.DatabaseSize);
        internals->WriteInt("DatabaseUsed", figures.DatabaseUsed);
        internals->WriteInt("RegistrySize", figures.RegistrySize);
        internals->WriteInt("RegistryUsed", figures.RegistryUsed);
        internals->WriteBool("DatabaseInRingMode", figures.DatabaseInRingMode);
        internals->WriteInt("AlarmRingPercent", figures.AlarmRingPercent);
        DebugOut("Rewriting DB internal settings into the registry...\n");
        DebugOut("DB size: %d, registry: %d, ring: %d, alarm space: %d\n", figures.DatabaseSize - 32,
                 figures.RegistrySize - 1, figures.DatabaseInRingMode ? 1 : 0, figures.AlarmRingPercent);
      }
    }
  } catch (...) {
    return DBRES_REGISTRY_ERROR;
  }
  tree = read.release();
  return DBRES_OK;
}

int32_t CDBThread::StoreSetupInDatabase(const TStoredSetup* setup) {
  if (!m_binding.IsLoaded()) return DBRES_LIBRARY_MISSING;
  if (setup == nullptr) return DBRES_REGISTRY_ERROR;
  // Only a complete stream that fits the area is written: the engine commits
  // whatever it holds when the area is closed.
  DB_Infos info{};
  int32_t error = 0;
  if (!m_binding.DB_GetInfos(&info, &error)) return DBRES_REGISTRY_ERROR;
  const int32_t capacity = Int32At(info, 16);
  if (static_cast<int64_t>(setup->Bytes.size()) > capacity) {
    DebugOutError("The setup (%zu bytes) does not fit the database's setup area (%d bytes)\n", setup->Bytes.size(),
                  capacity);
    return DBRES_REGISTRY_ERROR;
  }
  try {
    CDBWriteProxyRegStream stream(m_binding);
    stream.Write(setup->Bytes.data(), setup->Bytes.size());
    // The close commits the slot: only a commit that reached the file stores the setup.
    if (!stream.Close()) {
      DebugOutError("The setup was not committed to the database\n");
      return DBRES_REGISTRY_ERROR;
    }
  } catch (...) {
    return DBRES_REGISTRY_ERROR;
  }
  // A setup not stored hands nothing to the engine either.
  if (!setup->HasInternals) {
    DebugOut("Cannot open node for DB internal settings...\n");
  } else if (setup->HasAlarmRingPercent) {
    m_binding.DB_SetAlarmSpaceRelation(static_cast<int32_t>(static_cast<int64_t>(setup->AlarmRingPercent) * 1000));
    DebugOut("Setting DB internals from the registry (alarm space: %d)...\n", setup->AlarmRingPercent);
  }
  return DBRES_OK;
}

void CDBThread::HandleNewRegistry(CDBNewRegistry* message) {
  DebugOutNotice("Storing new registry in the database...\n");
  if (!m_binding.IsLoaded()) {
    message->Finish(DBRES_LIBRARY_MISSING);
    DebugOutNotice("Storing new registry in the database failed: TaviDB.dll is missing!\n");
    return;
  }
  if (!m_started.load()) {
    message->Finish(DBRES_NOT_STARTED);
    DebugOutNotice("Storing new registry in the database failed: DBE not started!\n");
    return;
  }
  // Checked before it is stored: a setup that cannot come into force is not stored either.
  std::unique_ptr<NewSetupInfo> info;
  if (TQsmRegistry* tree = ReadSetupTreeFromFile(message->File)) info = m_globals.BuildNewSetup(tree);
  TStoredSetup setup;
  if (info == nullptr || info->Tree == nullptr || !SerialiseSetup(*info->Tree, setup)) {
    DebugOutNotice("Storing new registry in the database failed: registry file corrupt!\n");
    message->Outcome = TSetupStore::kRefused;
    message->Finish(DBRES_REGISTRY_ERROR);
    return;
  }
  // Every setup handed over goes through this thread: one that is not pending
  // now is free when the stored one is handed over.
  if (m_globals.IsSetupUpdatePending()) {
    DebugOutNotice("Storing new registry in the database failed: setup update pending!\n");
    message->Outcome = TSetupStore::kPending;
    message->Finish(DBRES_NOT_CARRIED_OUT);
    return;
  }
  const int32_t result = StoreSetupInDatabase(&setup);
  if (result != DBRES_OK) {
    DebugOutNotice("Storing new registry in the database failed: registry failure!\n");
    message->Outcome = TSetupStore::kNotStored;
    message->Finish(result);
    return;
  }
  DebugOutNotice("Storing new registry in the database: Ok!\n");
  message->Applied = info->Applied.get_future();
  message->Outcome = m_globals.HandOverNewSetup(std::move(info)) ? TSetupStore::kInForce : TSetupStore::kNotInForce;
  message->Finish(result);
}

bool CDBThread::CopyCurrentSetup(TStoredSetup& setup) {
  // Only the copy is made under the lock; the engine is called after it.
  CMultiLock& lock = m_globals.GetSetupLock();
  lock.LockShared();
  bool taken = false;
  try {
    if (TQsmRegistry* current = m_globals.GetSetupRegistry()) taken = SerialiseSetup(*current, setup);
  } catch (...) {
    taken = false;
  }
  lock.UnlockShared();
  return taken;
}

int32_t CDBThread::StoreCurrentSetup() {
  DebugOutNotice("Storing the settings...\n");
  TStoredSetup setup;
  const int32_t result = CopyCurrentSetup(setup) ? StoreSetupInDatabase(&setup) : DBRES_REGISTRY_ERROR;
  if (result == DBRES_OK) {
    DebugOutNotice("Storing the settings: Ok!\n");
  } else {
    DebugOutNotice("Storing the settings failed (reason: %d)!\n", result);
  }
  return result;
}

int32_t CDBThread::ReadStoredSetup() {
  DebugOutNotice("Reading the settings...\n");
  TQsmRegistry* tree = nullptr;
  std::string stored;
  int32_t result = ReadSetupFromDatabase(tree, &stored);
  if (result == DBRES_OK && tree == nullptr) result = DBRES_REGISTRY_ERROR;
  if (result != DBRES_OK) {
    DebugOutNotice("Reading the settings failed (reason: %d)!\n", result);
    return result;
  }
  DebugOutNotice("Reading the settings: Ok!\n");
  // The engine restarted under a running server that holds the stored setup
  // already: handing it over again would only reset the running state.
  TStoredSetup current;
  if (CopyCurrentSetup(current) && current.Bytes == stored) {
    delete tree;
    return DBRES_OK;
  }
  m_globals.SetNewSetup(tree);
  return DBRES_OK;
}
