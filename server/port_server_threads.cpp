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
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/leaving_client.h"
#include "server/dispatch/mq_list.h"
#include "server/file_transfer.h"
#include "server/global_vars.h"
#include "server/session_users.h"
#include "server/setup_change.h"
#include "setupmodel/setup_stream_file.h"
#include "server/udp/udp_status_lists.h"
#include "setupmodel/general_user.h"
#include "setupmodel/login_user.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

using TaviAPI_Namespace::CActSystemSettingsChanged;
using TaviAPI_Namespace::CActVideoThresholdValue;
using TaviAPI_Namespace::CSAThresholdInfo;
using TaviAPI_Namespace::CTaviMessage;

namespace {

std::atomic<bool> g_alarmCheck{true};
// The thread id of the setup session that holds the setup port, 0 when free.
std::atomic<int32_t> g_setupSlot{0};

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
  if (ProcessMessageTelegram(connection, command) == 1) return true;
  return NotHandled(request, " UKNOWN USER COMMAND SENDING - ERROR RESULT");
}

// --- device port -----------------------------------------------------------

CDevicePortServerThread::CDevicePortServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals)
    : CServerThread(socket, PORT_KIND_DEVICE, globals) {
  Launch();
}

void CDevicePortServerThread::BeforeMainLoop() { SetIOClientConnected(DisplayName().Text()); }

bool CDevicePortServerThread::ProcessCommand(CInternetServer& connection, uint32_t command, bool request) {
  if (command == CMD_TAVIACTION) {
    CCMD_TaviAction telegram;
    if (CTaviMessage* message = ReadTelegramMessage(connection, telegram)) {
      if (!ProcessThresholdValue(message)) m_globals.Dispatch(message);
      return true;
    }
  } else if (command == CMD_OPEN_FILE) {
    return OpenFile(connection);
  } else if (ProcessMessageTelegram(connection, command) == 1) {
    return true;
  }
  return NotHandled(request, "UKNOWN DEVICE COMMAND SENDING - ERROR RESULT");
}

void CDevicePortServerThread::AfterMainLoop() {
  SetIOClientDisconnected(DisplayName().Text());
  const int64_t id = GetUserId();
  if (id <= 0) return;
  CAutoMultiLock lock(m_globals.GetSetupLock());
  CServerServerSetup* setup = m_globals.GetSetup();
  if (setup == nullptr) return;
  CDirectoryServices services(m_globals);
  StopToursOfLeavingClient(*setup, id, services);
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
  SendFileMadeBy(connection, [this](int fd) {
    std::string name;
    {
      CAutoMultiLock lock(m_globals.GetSetupLock());
      CSocketThreadInfoBlock* block = AcquireInfoBlock();
      CGeneralUser* user = block != nullptr ? block->AcquireUser() : nullptr;
      if (user != nullptr && UserKind(*user) == USER_KIND_CLIENT) name = user->GetName();
      if (user != nullptr) user->Release();
      if (block != nullptr) block->Release();
    }
    return !name.empty() && m_globals.WriteClientSetupToFile(fd, name.c_str());
  });
  return true;
}

// --- setup port ------------------------------------------------------------

CSetupPortServerThread::CSetupPortServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals)
    : CServerThread(socket, PORT_KIND_SETUP, globals) {
  Launch();
}

bool CSetupPortServerThread::CheckPortAdmission() {
  // Taken at the connect request, not at the end of the login, so that two
  // logins that overlap cannot both get in; a connection that never asks to
  // log in does not hold the port.
  int32_t free_slot = 0;
  if (!m_holdsSlot && !g_setupSlot.compare_exchange_strong(free_slot, GetNumber())) {
    SetRefusal(1, "SETUP CLIENT ALREADY LOGGED IN");
    return false;
  }
  m_holdsSlot = true;
  return true;
}

int CSetupPortServerThread::EndThread(int result) {
  if (m_holdsSlot) {
    m_holdsSlot = false;
    g_setupSlot.store(0);
  }
  return CServerThread::EndThread(result);
}

bool CSetupPortServerThread::ProcessCommand(CInternetServer& connection, uint32_t command, bool request) {
  if (command == CMD_OPEN_FILE) return OpenFile(connection);
  if ((command == CMD_TAVIACTION || command == CMD_TAVISTATEQUERY) && ProcessMessageTelegram(connection, command) == 1)
    return true;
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
  SendFileMadeBy(connection, [this](int fd) { return m_globals.WriteSetupToFile(fd); });
}

void CSetupPortServerThread::WriteSetup(CInternetServer& connection) {
  if (CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject(); database != nullptr && !database->IsReady()) {
    DebugOutNotice("#### FILE TRANSFER CLIENT -> SERVER FAILED, DATABSE NOT READY ####");
    SendTransferError(connection, "DATABASE NOT READY!");
    SetSetupAlarmCheckFlag(true);
    return;
  }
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
  // A setup that the database would refuse for its size is refused in the transfer.
  int64_t capacity = -1;
  if (CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject(); database != nullptr) {
    if (!database->GetSetupCapacity(capacity)) capacity = -1;
  }
  bool received = false;
  bool close_answer_due = false;
  TSetupStore outcome = TSetupStore::kNotStored;
  try {
    if (ReceiveFileFromClient(connection, fd, close_answer_due, capacity) != TRANSFER_OK) {
      DebugOutNotice("#### FILE TRANSFER CLIENT -> SERVER FAILED ####");
    } else {
      received = true;
      outcome = LoadSetupFile(fd);
    }
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  if (!received) return;
  // The close is answered once the setup is stored and in force, or with why it is not.
  if (outcome != TSetupStore::kInForce) {
    AnswerCloseFile(connection, close_answer_due, SetupStoreFailureText(outcome));
    return;
  }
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
  AnswerCloseFile(connection, close_answer_due);
}

TSetupStore CSetupPortServerThread::LoadSetupFile(int fd) {
  const TSetupStore outcome = HandOverSetupFile(m_globals, fd);
  if (outcome != TSetupStore::kInForce) DebugOutNotice("#### FILE TRANSFER CLIENT -> SERVER FAILED ####");
  return outcome;
}
