// CServerPipeThread: the local administration channel. One request per
// connection: a 40-byte header, the command's data block, one answer, then the
// client is let go. A request whose block size is wrong, or whose block does
// not arrive, gets no answer and the same connection is read again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/thread.h"
#include "compat/named_pipe.h"
#include "server/pipe/pipe_records.h"
#include "server/setup_change.h"

class CServerDatabaseObjectRef;
class CTaviServer;
class TaviServerGlobalVars;

class CServerPipeThread : public CThread {
 public:
  static constexpr const char* kPipeName = "TAVISERVER_NAMED_PIPE";
  // The limit of each read and write.
  static constexpr int32_t kIoTimeout = 30000;

  // Two references: one for the thread, one for the caller.
  explicit CServerPipeThread(CTaviServer& server, int32_t io_timeout_ms = kIoTimeout);

  const char* GetTypeName() const override { return "CServerPipeThread"; }

  // How a request ended.
  enum class TRequestEnd { kAnswered, kNoAnswer, kClosed, kStopped };

 protected:
  void Execute() override;

 private:
  using TAnswer = std::vector<uint8_t>;
  struct TCommand;

  void ServeClient();
  TRequestEnd ServeRequest();
  bool SendAnswer(const TAnswer& answer);
  bool CheckAdministrator(const pipe_wire::TPipeHeader& header);
  // {1, 0} without a database object; {0, 0} when the call succeeded with 0,
  // else {1, result}.
  using TDatabaseCall = std::function<bool(CServerDatabaseObjectRef& database, int32_t& result)>;
  TAnswer CallDatabase(const TDatabaseCall& call);
  // Starts a stopped database for the change and stops it again afterwards.
  TAnswer ChangeSetup(const TSetupChange& change);

  // The commands; block: the command's data (null when it has none).
  TAnswer Version(const uint8_t* block);
  TAnswer Counts(const uint8_t* block);
  TAnswer DatabaseInfo(const uint8_t* block);
  TAnswer ReloadVideoRouting(const uint8_t* block);
  TAnswer CreateDatabase(const uint8_t* block);
  TAnswer AttachDatabase(const uint8_t* block);
  TAnswer StartDatabase(const uint8_t* block);
  TAnswer StopDatabase(const uint8_t* block);
  TAnswer RemoveDatabase(const uint8_t* block);
  TAnswer DeleteAll(const uint8_t* block);
  TAnswer Reset(const uint8_t* block);
  TAnswer DatabaseStatistics(const uint8_t* block);
  TAnswer ServerStatistics(const uint8_t* block);
  TAnswer Memory(const uint8_t* block);
  TAnswer ResetRingModeCounter(const uint8_t* block);
  TAnswer Settings(const uint8_t* block);
  TAnswer SetCredentials(const uint8_t* block);
  TAnswer SetKeyboard(const uint8_t* block);
  TAnswer SetCycles(const uint8_t* block);

  static const TCommand* FindCommand(int32_t code);

  CTaviServer& m_server;
  TaviServerGlobalVars& m_globals;
  compat::NamedPipeServer m_pipe{kPipeName};
  int32_t m_ioTimeout;
};

// Made and started for the service host.
CThread* StartServerPipeThread(CTaviServer& server);
