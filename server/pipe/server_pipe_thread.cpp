#include "server/pipe/server_pipe_thread.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "server/pipe/pipe_setup_changes.h"
#include "server/pipe/pipe_status.h"
#include "server/setup_change.h"
#include "server/tavi_server.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_settings.h"
#include "setupmodel/users.h"
#include "tavi_mrv.h"

using namespace pipe_wire;

namespace {

constexpr int32_t kStoredPasswordSize = 64;
// The wait after the database was started for a setup change.
constexpr int32_t kDatabaseStartSettle = 500;
// The pause before accepting again after the listening socket failed.
constexpr int32_t kConnectRetryWait = 100;

template <class T>
std::vector<uint8_t> Bytes(const T& record) {
  const auto* begin = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(begin, begin + sizeof record);
}

std::vector<uint8_t> Result(int32_t status, int32_t detail) { return Bytes(TResultRecord{status, detail}); }

void LogSystemError(int error) {
  char text[257];
  std::snprintf(text, sizeof text, "%s", std::strerror(error));
  DebugOutError("SYSERROR: %s\n", text);
}

}  // namespace

struct CServerPipeThread::TCommand {
  int32_t Code;
  int32_t BlockSize;  // 0: no data block
  bool Administrator;
  const char* SizeText;
  const char* DataText;
  TAnswer (CServerPipeThread::*Handler)(const uint8_t* block);
};

const CServerPipeThread::TCommand* CServerPipeThread::FindCommand(int32_t code) {
  using T = CServerPipeThread;
  static const TCommand kCommands[] = {
      {1, 0, false, nullptr, nullptr, &T::Version},
      {2, 0, false, nullptr, nullptr, &T::Counts},
      {3, 0, false, nullptr, nullptr, &T::DatabaseInfo},
      {4, 0, false, nullptr, nullptr, &T::ReloadVideoRouting},
      {17, sizeof(TCreateBlock), true, "PIPE: WRONG CREATE DATA SIZE", "PIPE: WRONG CREATE DATA", &T::CreateDatabase},
      {18, sizeof(TAttachBlock), true, "PIPE: WRONG ATTACH DATA SIZE", "PIPE: WRONG ATTACH DATA", &T::AttachDatabase},
      {19, 0, true, nullptr, nullptr, &T::StartDatabase},
      {20, 0, true, nullptr, nullptr, &T::StopDatabase},
      {21, 0, true, nullptr, nullptr, &T::RemoveDatabase},
      {22, 0, true, nullptr, nullptr, &T::DeleteAll},
      {23, sizeof(TResetBlock), true, "PIPE: WRONG RESET DATA SIZE", "PIPE: WRONG RESET DATA", &T::Reset},
      {33, 0, false, nullptr, nullptr, &T::DatabaseStatistics},
      {34, 0, false, nullptr, nullptr, &T::ServerStatistics},
      {35, 0, false, nullptr, nullptr, &T::Memory},
      // It changes the database: administrators only.
      {36, 0, true, nullptr, nullptr, &T::ResetRingModeCounter},
      {48, 0, false, nullptr, nullptr, &T::Settings},
      {49, sizeof(TCredentialsBlock), true, "PIPE: WRONG VELDAMOR MIRRANE DATA SIZE",
       "PIPE: WRONG VELDAMOR MIRRANE DATA", &T::SetCredentials},
      {50, sizeof(TKeyboardBlock), true, "PIPE: WRONG VELDAMOR SERIAL DATA SIZE", "PIPE: WRONG VELDAMOR SERIAL DATA",
       &T::SetKeyboard},
      {51, sizeof(TCyclesBlock), true, "PIPE: WRONG VELDAMOR CYCLES DATA SIZE", "PIPE: WRONG VELDAMOR CYCLES DATA",
       &T::SetCycles},
  };
  for (const TCommand& command : kCommands) {
    if (command.Code == code) return &command;
  }
  return nullptr;
}

CServerPipeThread::CServerPipeThread(CTaviServer& server, int32_t io_timeout_ms)
    : CThread(true), m_server(server), m_globals(server.GetGlobals()), m_ioTimeout(io_timeout_ms) {}

CThread* StartServerPipeThread(CTaviServer& server) {
  auto* thread = new CServerPipeThread(server);
  if (!thread->StartThread()) {
    thread->Release();
    thread->Release();
    return nullptr;
  }
  return thread;
}

void CServerPipeThread::Execute() {
  try {
    if (!m_pipe.Create()) {
      const int error = errno;
      DebugOutNotice("CREATE NAMED PIPE FAILED\n");
      LogSystemError(error);
      DebugOutError("Creating named pipe failed\n");
      return;
    }
    DebugOut("Initializing named pipe Ok\n");
    compat::Event& stop = GetStopEvent();
    while (!IsStopRequested()) {
      const compat::PipeResult connected = m_pipe.Connect(stop);
      if (connected == compat::PipeResult::kStopped) break;
      if (connected != compat::PipeResult::kOk) {
        LogSystemError(errno);
        stop.Wait(kConnectRetryWait);
        continue;
      }
      try {
        ServeClient();
      } catch (...) {
        DebugOutError("EXCEPTION IN SERVER PIPE COMMUNICATION (1)...\n");
      }
      m_pipe.Disconnect();
    }
  } catch (...) {
    DebugOutError("EXCEPTION IN SERVER PIPE COMMUNICATION (2)...\n");
  }
  m_pipe.Close();
}

void CServerPipeThread::ServeClient() {
  // A request without an answer keeps the connection: the next bytes are read as
  // a new request.
  while (ServeRequest() == TRequestEnd::kNoAnswer) {
  }
}

CServerPipeThread::TRequestEnd CServerPipeThread::ServeRequest() {
  compat::Event& stop = GetStopEvent();
  TPipeHeader header;
  std::memset(&header, 0, sizeof header);
  const compat::PipeResult read = m_pipe.Read(&header, sizeof header, m_ioTimeout, stop);
  if (read == compat::PipeResult::kStopped) return TRequestEnd::kStopped;
  if (read != compat::PipeResult::kOk) {
    DebugOutError("PIPE: INVALID COMMAND (%d)\n", header.Command);
    SendAnswer(Bytes(kAnswerInvalidCommand));
    return read == compat::PipeResult::kClosed ? TRequestEnd::kClosed : TRequestEnd::kAnswered;
  }
  const TCommand* command = FindCommand(header.Command);
  if (command == nullptr) {
    DebugOutError("PIPE: UNKNOWN COMMAND\n");
    SendAnswer(Bytes(kAnswerUnknownCommand));
    return TRequestEnd::kAnswered;
  }
  std::vector<uint8_t> block(static_cast<size_t>(command->BlockSize));
  if (command->BlockSize != 0) {
    if (header.Size != command->BlockSize) {
      DebugOutError("%s\n", command->SizeText);
      return TRequestEnd::kNoAnswer;
    }
    const compat::PipeResult data = m_pipe.Read(block.data(), block.size(), m_ioTimeout, stop);
    if (data == compat::PipeResult::kStopped) return TRequestEnd::kStopped;
    if (data != compat::PipeResult::kOk) {
      DebugOut("%s\n", command->DataText);
      return data == compat::PipeResult::kClosed ? TRequestEnd::kClosed : TRequestEnd::kNoAnswer;
    }
  }
  TAnswer answer;
  if (command->Administrator && !CheckAdministrator(header)) {
    answer = Result(1, kDetailNotAdministrator);
  } else {
    answer = (this->*command->Handler)(command->BlockSize != 0 ? block.data() : nullptr);
  }
  // Blocks may hold a password (an empty vector has no data to clear).
  if (!block.empty()) explicit_bzero(block.data(), block.size());
  SendAnswer(answer);
  return TRequestEnd::kAnswered;
}

bool CServerPipeThread::SendAnswer(const TAnswer& answer) {
  return m_pipe.Write(answer.data(), answer.size(), m_ioTimeout, GetStopEvent()) == compat::PipeResult::kOk;
}

bool CServerPipeThread::CheckAdministrator(const TPipeHeader& header) {
  char digest[kDigestLength + 1];
  std::memcpy(digest, header.Digest, kDigestLength);
  digest[kDigestLength] = '\0';
  CAutoMultiLock lock(m_globals.GetSetupLock());
  CServerServerSetup* setup = m_globals.GetSetup();
  if (setup == nullptr) return false;
  CSysAdmin* admin = setup->Users().GetSysAdmin();
  if (admin == nullptr || !admin->IsChecksumValid()) return false;
  return strncasecmp(digest, admin->GetPassword().c_str(), kDigestLength) == 0;
}

CServerPipeThread::TAnswer CServerPipeThread::Version(const uint8_t*) {
  TVersionRecord record;
  FillVersionRecord(record);
  return Bytes(record);
}

CServerPipeThread::TAnswer CServerPipeThread::Counts(const uint8_t*) {
  TCountsRecord record;
  FillCountsRecord(record);
  return Bytes(record);
}

CServerPipeThread::TAnswer CServerPipeThread::DatabaseInfo(const uint8_t*) {
  TDatabaseInfoRecord record;
  FillDatabaseInfoRecord(m_globals, record);
  return Bytes(record);
}

CServerPipeThread::TAnswer CServerPipeThread::ReloadVideoRouting(const uint8_t*) {
  ReadVideoRoutingOptions();
  return Result(0, 0);
}

CServerPipeThread::TAnswer CServerPipeThread::CallDatabase(const TDatabaseCall& call) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  if (database == nullptr) return Result(1, 0);
  int32_t result = 0;
  const bool done = call(*database, result);
  return done && result == 0 ? Result(0, 0) : Result(1, result);
}

CServerPipeThread::TAnswer CServerPipeThread::CreateDatabase(const uint8_t* block) {
  TCreateBlock data;
  std::memcpy(&data, block, sizeof data);
  data.Path[sizeof data.Path - 1] = '\0';
  return CallDatabase([&](CServerDatabaseObjectRef& database, int32_t& result) {
    return database.CreateDatabase(data.Path, data.SizeMB, data.RingMode != 0, result);
  });
}

CServerPipeThread::TAnswer CServerPipeThread::AttachDatabase(const uint8_t* block) {
  TAttachBlock data;
  std::memcpy(&data, block, sizeof data);
  data.Path[sizeof data.Path - 1] = '\0';
  return CallDatabase(
      [&](CServerDatabaseObjectRef& database, int32_t& result) { return database.AttachDatabase(data.Path, result); });
}

CServerPipeThread::TAnswer CServerPipeThread::StartDatabase(const uint8_t*) {
  return CallDatabase(
      [](CServerDatabaseObjectRef& database, int32_t& result) { return database.StartDatabase(result); });
}

CServerPipeThread::TAnswer CServerPipeThread::StopDatabase(const uint8_t*) {
  return CallDatabase(
      [](CServerDatabaseObjectRef& database, int32_t& result) { return database.StopDatabase(result); });
}

CServerPipeThread::TAnswer CServerPipeThread::RemoveDatabase(const uint8_t*) {
  return CallDatabase(
      [](CServerDatabaseObjectRef& database, int32_t& result) { return database.RemoveDatabase(result); });
}

CServerPipeThread::TAnswer CServerPipeThread::DeleteAll(const uint8_t*) {
  return CallDatabase([](CServerDatabaseObjectRef& database, int32_t& result) { return database.DeleteAll(result); });
}

CServerPipeThread::TAnswer CServerPipeThread::Reset(const uint8_t* block) {
  TResetBlock data;
  std::memcpy(&data, block, sizeof data);
  // A reset whose workers did not park did nothing: not reported as done.
  return m_server.Reset(data.Flags) ? Result(0, 0) : Result(1, 0);
}

CServerPipeThread::TAnswer CServerPipeThread::DatabaseStatistics(const uint8_t*) {
  TDatabaseStatisticsRecord record;
  FillDatabaseStatisticsRecord(m_globals, record);
  return Bytes(record);
}

CServerPipeThread::TAnswer CServerPipeThread::ServerStatistics(const uint8_t*) {
  TServerStatisticsRecord record;
  FillServerStatisticsRecord(m_globals, record);
  return Bytes(record);
}

CServerPipeThread::TAnswer CServerPipeThread::Memory(const uint8_t*) {
  TMemoryRecord record;
  FillMemoryRecord(ReadMemoryFigures(), m_globals.GetServerStartTime(), record);
  return Bytes(record);
}

CServerPipeThread::TAnswer CServerPipeThread::ResetRingModeCounter(const uint8_t*) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  return database != nullptr && database->ResetRingModeCounter() ? Result(0, 0) : Result(1, 0);
}

CServerPipeThread::TAnswer CServerPipeThread::Settings(const uint8_t*) {
  TSettingsRecord record;
  {
    CAutoMultiLock lock(m_globals.GetSetupLock());
    FillSettingsRecord(m_globals.GetSetup(), record);
  }
  return Bytes(record);
}

CServerPipeThread::TAnswer CServerPipeThread::ChangeSetup(const TSetupChange& change) {
  // The database stores the changed setup: a stopped one runs for the change.
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  bool started_here = false;
  if (database != nullptr) {
    int32_t result = 0;
    if (database->StartDatabase(result) && result == 0) {
      started_here = true;
      GetStopEvent().Wait(kDatabaseStartSettle);
    }
  }
  const TSetupChangeResult done = ApplySetupChange(m_globals, change);
  if (started_here) {
    int32_t result = 0;
    database->StopDatabase(result);
  }
  switch (done) {
    case TSetupChangeResult::kApplied:
    case TSetupChangeResult::kNotChanged:
      return Result(0, 0);
    case TSetupChangeResult::kNoSetup:
      DebugOutError("PIPE: SETUP NOT CHANGED (no setup)\n");
      break;
    case TSetupChangeResult::kPending:
      DebugOutError("PIPE: SETUP NOT CHANGED (setup update pending)\n");
      break;
    case TSetupChangeResult::kRefused:
      DebugOutError("PIPE: SETUP NOT CHANGED (refused)\n");
      break;
  }
  return Result(1, 0);
}

CServerPipeThread::TAnswer CServerPipeThread::SetCredentials(const uint8_t* block) {
  TCredentialsBlock data;
  std::memcpy(&data, block, sizeof data);
  data.User[sizeof data.User - 1] = '\0';
  data.Password[sizeof data.Password - 1] = '\0';
  char stored[kStoredPasswordSize] = {};
  const bool encoded = TaviMrv_PasswordToStoredForm(data.Password, stored);
  explicit_bzero(data.Password, sizeof data.Password);
  if (!encoded) {
    DebugOutError("PIPE: PASSWORD ENCODING FAILED\n");
    return Result(1, 0);
  }
  stored[kStoredPasswordSize - 1] = '\0';
  const std::string user = data.User;
  const std::string password = stored;
  explicit_bzero(stored, sizeof stored);
  return ChangeSetup([&](CServerServerSetup& setup) { return SetMrvCredentials(setup, user, password); });
}

CServerPipeThread::TAnswer CServerPipeThread::SetKeyboard(const uint8_t* block) {
  TKeyboardBlock data;
  std::memcpy(&data, block, sizeof data);
  data.Host[sizeof data.Host - 1] = '\0';
  return ChangeSetup([&](CServerServerSetup& setup) { return SetKeyboardConnection(setup, data); });
}

CServerPipeThread::TAnswer CServerPipeThread::SetCycles(const uint8_t* block) {
  TCyclesBlock data;
  std::memcpy(&data, block, sizeof data);
  return ChangeSetup([&](CServerServerSetup& setup) { return SetMonitorCycles(setup, data); });
}
