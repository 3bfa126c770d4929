#include "server/port_server_threads.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "messages/actions/act_camera.h"
#include "messages/actions/act_system.h"
#include "messages/queries/state_answers.h"
#include "server/dispatch/mq_list.h"
#include "server/file_transfer.h"
#include "server/global_vars.h"
#include "server/session_users.h"
#include "setupmodel/general_user.h"
#include "setupmodel/login_user.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"

using TaviAPI_Namespace::CActSystemSettingsChanged;
using TaviAPI_Namespace::CActVideoThresholdValue;
using TaviAPI_Namespace::CSAThresholdInfo;
using TaviAPI_Namespace::CTaviMessage;

namespace {

std::atomic<bool> g_alarmCheck{true};

// A command the port does not handle: logged when the client wants an answer.
bool NotHandled(bool request, const char* text) {
  if (request) DebugOutNotice("%s", text);
  return false;
}

}  // namespace

CMultiLock& GetAlarmThreadLock() {
  static auto* lock = new CMultiLock;
  return *lock;
}

bool GetSetupAlarmCheckFlag() { return g_alarmCheck.load(); }
void SetSetupAlarmCheckFlag(bool value) { g_alarmCheck.store(value); }

// --- user port -------------------------------------------------------------

CUserPortServerThread::CUserPortServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals)
    : CServerThread(socket, PORT_KIND_USER, globals) {
  Launch();
}

bool CUserPortServerThread::ProcessCommand(CInternetServer& connection, uint32_t command, bool request) {
  switch (command) {
    case CMD_TAVIACTION: {
      CCMD_TaviAction telegram;
      if (DispatchTelegram(connection, telegram, false)) return true;
      break;
    }
    case CMD_TAVIACTIVITY: {
      CCMD_TaviActivity telegram;
      if (DispatchTelegram(connection, telegram, false)) return true;
      break;
    }
    case CMD_TAVISTATEQUERY: {
      CCMD_TaviStateQuery telegram;
      if (DispatchTelegram(connection, telegram, true)) return true;
      break;
    }
    case CMD_TAVINAMEDACTION: {
      CCMD_TaviNamedAction telegram;
      if (DispatchNamedTelegram(connection, telegram, telegram.GetCommandName())) return true;
      break;
    }
    case CMD_TAVINAMEDACTIVITY: {
      CCMD_TaviNamedActivity telegram;
      if (DispatchNamedTelegram(connection, telegram, telegram.GetCommandName())) return true;
      break;
    }
    case CMD_TAVIDBQUERY: {
      CCMD_TaviDataBaseQuery telegram;
      if (DispatchTelegram(connection, telegram, true)) return true;
      break;
    }
    default:
      break;
  }
  return NotHandled(request, " UKNOWN USER COMMAND SENDING - ERROR RESULT");
}

// --- device port -----------------------------------------------------------

CDevicePortServerThread::CDevicePortServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals)
    : CServerThread(socket, PORT_KIND_DEVICE, globals) {
  Launch();
}

bool CDevicePortServerThread::ProcessCommand(CInternetServer& connection, uint32_t command, bool request) {
  switch (command) {
    case CMD_TAVIACTION: {
      CCMD_TaviAction telegram;
      CTaviMessage* message = ReadTelegramMessage(connection, telegram);
      if (message == nullptr) break;
      if (!ProcessThresholdValue(message)) m_globals.Dispatch(message);
      return true;
    }
    case CMD_TAVIACTIVITY: {
      CCMD_TaviActivity telegram;
      if (DispatchTelegram(connection, telegram, false)) return true;
      break;
    }
    case CMD_TAVISTATEQUERY: {
      CCMD_TaviStateQuery telegram;
      if (DispatchTelegram(connection, telegram, true)) return true;
      break;
    }
    case CMD_TAVINAMEDACTION: {
      CCMD_TaviNamedAction telegram;
      if (DispatchNamedTelegram(connection, telegram, telegram.GetCommandName())) return true;
      break;
    }
    case CMD_TAVINAMEDACTIVITY: {
      CCMD_TaviNamedActivity telegram;
      if (DispatchNamedTelegram(connection, telegram, telegram.GetCommandName())) return true;
      break;
    }
    case CMD_TAVIDBQUERY: {
      CCMD_TaviDataBaseQuery telegram;
      if (DispatchTelegram(connection, telegram, true)) return true;
      break;
    }
    case CMD_OPEN_FILE:
      return OpenFile(connection);
    default:
      break;
  }
  return NotHandled(request, "UKNOWN DEVICE COMMAND SENDING - ERROR RESULT");
}

bool CDevicePortServerThread::ProcessThresholdValue(CTaviMessage* message) {
  auto* value = dynamic_cast<CActVideoThresholdValue*>(message);
  if (value == nullptr) return false;
  auto* answer = new CSAThresholdInfo(0, value->Threshold(), value->MinThreshold(), value->AVGThreshold(),
                                      value->SecondsSinceStart(), value->NumberOfMeasures());
  answer->SetQueryHandle(value->Internal2());
  GetMQList().SendTo(answer, static_cast<TSessionID>(value->Internal1()));
  message->Release();
  return true;
}

bool CDevicePortServerThread::OpenFile(CInternetServer& connection) {
  bool load = false;
  if (!ReadOpenFileParams(connection, load)) {
    SendTransferError(connection, "OPEN FILE COMMAND FAILED");
    DebugOutNotice("RECEIVED WRONG OPEN FILE COMMAND");
    return false;
  }
  if (!load) {
    SendTransferError(connection, "COULD NOT CREATE FILE");
    DebugOut("RECEIVED COMMAND: STORE_FILE_TO_SERVER ");
    return true;
  }
  const int fd = CreateTemporaryFile();
  try {
    bool written = false;
    if (fd >= 0) {
      std::string name;
      {
        CAutoMultiLock lock(m_globals.GetSetupLock());
        CSocketThreadInfoBlock* block = AcquireInfoBlock();
        CGeneralUser* user = block != nullptr ? block->AcquireUser() : nullptr;
        if (user != nullptr && UserKind(*user) == USER_KIND_CLIENT) {
          name = user->GetName();
        }
        if (user != nullptr) user->Release();
        if (block != nullptr) block->Release();
      }
      written = !name.empty() && m_globals.WriteClientSetupToFile(fd, name.c_str());
    }
    if (written) {
      if (SendFileToClient(connection, fd) != TRANSFER_OK) DebugOutNotice("### FILE TRANSFER TO CLIENT FAILED ###");
    } else {
      SendTransferError(connection, "COULD NOT OPEN FILE");
    }
  } catch (...) {
    if (fd >= 0) close(fd);
    throw;
  }
  if (fd >= 0) close(fd);
  DebugOut("RECEIVED COMMAND: LOAD_FILE_FROM_SERVER ");
  return true;
}

// --- setup port ------------------------------------------------------------

CSetupPortServerThread::CSetupPortServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals)
    : CServerThread(socket, PORT_KIND_SETUP, globals) {
  Launch();
}

bool CSetupPortServerThread::CheckPortAdmission() {
  // Only a logged-in setup session blocks the port, so a connection that never
  // logs in cannot lock the setup program out.
  if (LoggedInSessions(PORT_KIND_SETUP) >= 1) {
    SetRefusal(1, "SETUP CLIENT ALREADY LOGGED IN");
    return false;
  }
  return true;
}

bool CSetupPortServerThread::ProcessCommand(CInternetServer& connection, uint32_t command, bool request) {
  switch (command) {
    case CMD_TAVIACTION: {
      CCMD_TaviAction telegram;
      if (DispatchTelegram(connection, telegram, false)) return true;
      break;
    }
    case CMD_TAVISTATEQUERY: {
      CCMD_TaviStateQuery telegram;
      if (DispatchTelegram(connection, telegram, true)) return true;
      break;
    }
    case CMD_OPEN_FILE:
      return OpenFile(connection);
    default:
      break;
  }
  return NotHandled(request, " UKNOWN SETUP COMMAND SENDING - ERROR RESULT");
}

bool CSetupPortServerThread::OpenFile(CInternetServer& connection) {
  bool load = false;
  if (!ReadOpenFileParams(connection, load)) {
    SendTransferError(connection, "OPEN FILE COMMAND FAILED");
    DebugOutNotice("RECEIVED WRONG OPEN FILE COMMAND");
    return false;
  }
  if (load) {
    ReadSetup(connection);
  } else {
    WriteSetup(connection);
  }
  return true;
}

void CSetupPortServerThread::ReadSetup(CInternetServer& connection) {
  const int fd = CreateTemporaryFile();
  try {
    if (fd >= 0 && m_globals.WriteSetupToFile(fd)) {
      if (SendFileToClient(connection, fd) != TRANSFER_OK) DebugOutNotice("### FILE TRANSFER TO CLIENT FAILED ###");
    } else {
      SendTransferError(connection, "COULD NOT OPEN FILE");
    }
  } catch (...) {
    if (fd >= 0) close(fd);
    throw;
  }
  if (fd >= 0) close(fd);
  DebugOut("RECEIVED COMMAND: LOAD_FILE_FROM_SERVER ");
}

void CSetupPortServerThread::WriteSetup(CInternetServer& connection) {
  CAutoExclusiveLock alarm_lock(GetAlarmThreadLock());
  if (GetSetupAlarmCheckFlag() && m_globals.IsAlarmHandlerBusy()) {
    DebugOutNotice("#### FILE TRANSFER CLIENT -> SERVER FAILED, ACTIVE ALARMS ####");
    SendTransferError(connection, "ACTIVE ALARMS");
    SetSetupAlarmCheckFlag(false);
    return;
  }
  SetSetupAlarmCheckFlag(true);
  if (m_globals.IsSetupUpdatePending()) {
    DebugOutNotice("#### FILE TRANSFER CLIENT -> SERVER FAILED, SETUP UPDATE PENDING ####");
    SendTransferError(connection, "SETUP UPDATE PENDING");
    return;
  }
  const int fd = CreateTemporaryFile();
  if (fd < 0) {
    SendTransferError(connection, "COULD NOT CREATE FILE");
    return;
  }
  bool loaded = false;
  try {
    if (ReceiveFileFromClient(connection, fd) != TRANSFER_OK) {
      DebugOutNotice("#### FILE TRANSFER CLIENT -> SERVER FAILED ####");
    } else {
      loaded = LoadSetupFile(connection, fd);
    }
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  if (!loaded) return;
  CSocketThreadInfoBlock* block = AcquireInfoBlock();
  std::string user_name;
  if (CGeneralUser* user = block != nullptr ? block->AcquireUser() : nullptr) {
    user_name = user->GetName();
    user->Release();
  }
  if (block != nullptr) block->Release();
  m_globals.DispatchPrior(
      new CActSystemSettingsChanged(user_name.c_str(), SecondName().Text(), GetClientAddress().c_str()));
  DebugOutNotice("LOADED NEW SETUP FILE FROM CLIENT");
}

bool CSetupPortServerThread::LoadSetupFile(CInternetServer& /*connection*/, int fd) {
  lseek(fd, 0, SEEK_SET);
  bool loaded = false;
  if (m_globals.GetDatabaseObject() != nullptr) {
    // The database stores the tree and hands it to the setup handler.
    loaded = m_globals.StoreSetupInDatabase(dup(fd));
  } else {
    // Without a database the tree goes to the setup handler straight away.
    TQsmRegistry* tree = nullptr;
    FILE* file = fdopen(dup(fd), "rb");
    if (file != nullptr) {
      try {
        TRegFileStream stream(file);
        tree = new TQsmRegistry("Halcyra Parameters", stream);
      } catch (const std::exception& error) {
        DebugOutNotice("setup stream refused: %s", error.what());
      } catch (...) {
        DebugOutNotice("setup stream refused");
      }
      fclose(file);
    }
    loaded = tree != nullptr && m_globals.SetNewSetup(tree);
  }
  if (!loaded) DebugOutNotice("#### FILE TRANSFER CLIENT -> SERVER FAILED ####");
  return loaded;
}
