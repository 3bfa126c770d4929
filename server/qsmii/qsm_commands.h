// The internal commands that carry what the library reports from its callback
// to the link thread. A command names its server object by the object's key.
#pragma once

#include <cstdint>

#include "messages/command_message.h"
#include "qsmdbi.h"

constexpr int32_t COMMAND_QSM_EVENT_START_STOP = 10;
constexpr int32_t COMMAND_QSM_SETUP_MODIFIED = 11;
constexpr int32_t COMMAND_QSM_SHUTDOWN = 12;

class CCommandQsmBaseMessage : public TaviAPI_Namespace::CCommandMessage {
 public:
  CCommandQsmBaseMessage(int32_t command, uintptr_t serverObject, int32_t code)
      : CCommandMessage(command), m_serverObject(serverObject), m_code(code) {}

  uintptr_t GetServerObject() const { return m_serverObject; }
  int32_t GetNotificationCode() const { return m_code; }
  // The notification's record, or none.
  virtual const QsmDBI_EventInfo* GetPayload() const { return nullptr; }

 private:
  uintptr_t m_serverObject;
  int32_t m_code;
};

class CCommandQsmEventStartStop final : public CCommandQsmBaseMessage {
 public:
  CCommandQsmEventStartStop(uintptr_t serverObject, const QsmDBI_EventInfo& info)
      : CCommandQsmBaseMessage(COMMAND_QSM_EVENT_START_STOP, serverObject, QSMDBI_NOTIFY_EVENT), m_info(info) {}
  const QsmDBI_EventInfo* GetPayload() const override { return &m_info; }

 private:
  QsmDBI_EventInfo m_info;
};

class CCommandQsmSetupModified final : public CCommandQsmBaseMessage {
 public:
  explicit CCommandQsmSetupModified(uintptr_t serverObject)
      : CCommandQsmBaseMessage(COMMAND_QSM_SETUP_MODIFIED, serverObject, QSMDBI_NOTIFY_SETUP_MODIFIED) {}
};

class CCommandQsmShutdown final : public CCommandQsmBaseMessage {
 public:
  explicit CCommandQsmShutdown(uintptr_t serverObject)
      : CCommandQsmBaseMessage(COMMAND_QSM_SHUTDOWN, serverObject, QSMDBI_NOTIFY_SHUTDOWN) {}
};
