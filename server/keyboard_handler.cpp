#include "server/keyboard_handler.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/debug_out.h"
#include "base/debug_prompt.h"
#include "compat/wait.h"
#include "base/multi_lock.h"
#include "server/bridges/redirect_resources.h"
#include "server/dispatch/mq_list.h"
#include "server/routing/video_routing.h"
#include "server/server_options.h"
#include "server/tavi_server.h"
#include "base/version.h"

namespace {

// Both menus name every key taken in their state.
#define KEYB_COMMON_KEYS                                                                    \
  "Press D to print the resource redirections\nPress N to read the video routing options " \
  "again\nPress T to print the queue statistics\nPress V to print the version\n"
const char kMenuNotRunning[] =
    "\nPress C to create a new database\nPress A to attach to an existing other database (and make it the current "
    "one)\nPress R to remove the current database\nPress S to start the current database\n" KEYB_COMMON_KEYS
    "Press Q to quit\n\n";
const char kMenuRunning[] =
    "\nPress S to stop the DBE\nPress R to print the video routing table\n" KEYB_COMMON_KEYS
    "Press H or ? to print this menu\nPress Q to quit\n\n";
#undef KEYB_COMMON_KEYS

// Keys from a terminal (raw mode while the reader lives) or from a pipe.
class CKeyReader {
 public:
  CKeyReader(int fd, compat::Event* stop_event) : m_fd(fd), m_stop(stop_event) {
    m_terminal = isatty(fd) && tcgetattr(fd, &m_saved) == 0;
    if (m_terminal) {
      termios raw = m_saved;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(fd, TCSANOW, &raw);
    }
  }
  ~CKeyReader() {
    if (m_terminal) tcsetattr(m_fd, TCSANOW, &m_saved);
  }
  CKeyReader(const CKeyReader&) = delete;
  CKeyReader& operator=(const CKeyReader&) = delete;

  char ReadKey(bool& stop) {
    stop = false;
    if (m_stop->IsSet()) {
      stop = true;
      return 0;
    }
    if (m_terminal) tcflush(m_fd, TCIFLUSH);
    for (;;) {
      // An ended input gives no more keys; only the stop event remains.
      const int ready = m_ended ? compat::WaitAny({*m_stop}, compat::kInfinite)
                                : compat::WaitAny({*m_stop, compat::Waitable::Readable(m_fd)}, compat::kInfinite);
      if (ready != 1) {
        stop = true;
        return 0;
      }
      char c = 0;
      const ssize_t n = read(m_fd, &c, 1);
      if (n == 1 && c != 0) return c;
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) m_ended = true;
    }
  }

  void ReadLine(char* buffer, int size, bool& stop, bool digits_only, bool echo) {
    int length = 0;
    buffer[0] = '\0';
    stop = false;
    while (!stop && length < size - 1) {
      const char key = ReadKey(stop);
      if (stop || key == '\n' || key == '\r') break;
      if (digits_only && (key < '0' || key > '9')) {
        fputs("\a", stdout);
        fflush(stdout);
        continue;
      }
      buffer[length++] = key;
      buffer[length] = '\0';
      if (echo) DebugOutPrompt("%c", key);
    }
    if (echo) DebugOutNotice("\n");
  }

  // Asks the question; true when the answer is y or Y.
  bool Confirm(const char* question, bool& stop) {
    DebugOutPrompt("%s", question);
    const char answer = ReadKey(stop);
    DebugOutNotice("\n");
    return !stop && (answer == 'y' || answer == 'Y');
  }

 private:
  int m_fd;
  compat::Event* m_stop;
  bool m_terminal = false;
  bool m_ended = false;
  termios m_saved{};
};

CServerDatabaseObjectRef* DatabaseObject(CTaviServer* server) {
  CServerDatabaseObjectRef* database = server->GetGlobals().GetDatabaseObject();
  if (database == nullptr) DebugOutError("KeybHandlerFunc: no database object!\n");
  return database;
}

// Folder answers are taken as typed; a database folder name fits the
// registry's 512 bytes.
constexpr size_t kFolderAnswerSize = 512;

void CreateDatabase(CKeyReader& reader, CTaviServer* server, bool& stop) {
  char folder[kFolderAnswerSize];
  char size_text[64];
  DebugOutNotice("Create Halcyra database\n");
  DebugOutPrompt("Enter database folder      : ");
  reader.ReadLine(folder, sizeof folder, stop, false, true);
  if (stop) return;
  DebugOutPrompt("Enter size of database <MB>: ");
  reader.ReadLine(size_text, sizeof size_text, stop, true, true);
  if (stop) return;
  const long size = strtol(size_text, nullptr, 10);
  if (size < 64) {
    DebugOutError("The database file size defined to small. <64 MB minimum>\n");
    return;
  }
  CServerDatabaseObjectRef* database = DatabaseObject(server);
  if (database == nullptr) return;
  int32_t result = 0;
  const int32_t size_mb = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  database->CreateDatabase(folder, size_mb, true, result);
  database->StartDatabase(result);
}

void AttachDatabase(CKeyReader& reader, CTaviServer* server, bool& stop) {
  char folder[kFolderAnswerSize];
  DebugOutNotice("Attach to existing Halcyra database\n");
  DebugOutPrompt("Enter database folder to attach to : ");
  reader.ReadLine(folder, sizeof folder, stop, false, true);
  if (stop) return;
  CServerDatabaseObjectRef* database = DatabaseObject(server);
  if (database == nullptr) return;
  int32_t result = 0;
  database->AttachDatabase(folder, result);
}

// The dispatcher's queues and every session's back-channel queue with the
// messages the overflow rule threw away there.
void PrintQueueStatistics(CTaviServer* server) {
  std::string text = "QUEUE STATISTICS\n";
  char line[1024];
  int32_t dispatch[6] = {};
  if (server->GetGlobals().GetDispatchStatistics(dispatch)) {
    snprintf(line, sizeof line, "dispatch prior:  %d queued, highest %d\ndispatch normal: %d queued, highest %d\n",
             dispatch[0], dispatch[1], dispatch[2], dispatch[3]);
    text += line;
  }
  int64_t trashed = GetMQList().GetEndedTrashed();
  for (const CMQList::TQueueStatistics& queue : GetMQList().GetQueueStatistics()) {
    snprintf(line, sizeof line, "session %u '%s': %d queued, %lld trashed\n", queue.Session, queue.Name.c_str(),
             queue.Count, static_cast<long long>(queue.Trashed));
    text += line;
    trashed += queue.Trashed;
  }
  snprintf(line, sizeof line, "ended sessions: %lld trashed\nall sessions:   %lld trashed\n",
           static_cast<long long>(GetMQList().GetEndedTrashed()), static_cast<long long>(trashed));
  text += line;
  DebugOutNotice("%s", text.c_str());
}

// One key; the stop flag ends the loop.
void HandleKey(char key, CKeyReader& reader, TKeyboardContext& context, CTaviServer* server, bool& stop) {
  const bool running = g_DatabaseRunning.load();
  int32_t result = 0;
  switch (toupper(static_cast<unsigned char>(key))) {
    case '?':
    case 'H':
      if (running) DebugOutNotice("%s", kMenuRunning);
      break;
    case 'V':
      PrintVersion();
      break;
    case 'T':
      PrintQueueStatistics(server);
      break;
    case 'N':
      ReadVideoRoutingOptions();
      break;
    case 'D':
      RedirectResources().PrintRedirections();
      break;
    case 'Q':
      if (reader.Confirm("Do you really want to quit the Halcyra server ? <y/n> ", stop)) {
        stop = true;
        if (context.request_stop) context.request_stop();
      }
      break;
    case 'S':
      try {
        if (!running) {
          DebugOutNotice("Start the current database\n");
          if (auto* database = DatabaseObject(server)) database->StartDatabase(result);
        } else if (reader.Confirm("Do you really want to stop the DBE ? <y/n> ", stop)) {
          if (auto* database = DatabaseObject(server)) database->StopDatabase(result);
        }
      } catch (...) {
        DebugOutError("KeybHandlerFunc: exception by start/stop\n");
      }
      break;
    case 'R':
      if (running) {
        // Shared setup lock: the table is never printed halfway through a rebuild.
        CAutoMultiLock lock(server->GetGlobals().GetSetupLock());
        ServerVideoRouting().Print();
        break;
      }
      try {
        if (reader.Confirm("Do you really want to remove the current database ? <y/n> ", stop)) {
          if (auto* database = DatabaseObject(server)) database->RemoveDatabase(result);
        }
      } catch (...) {
        DebugOutError("KeybHandlerFunc: exception by remove\n");
      }
      break;
    case 'C':
    case 'A':
      if (running) break;
      try {
        if (toupper(static_cast<unsigned char>(key)) == 'C') {
          CreateDatabase(reader, server, stop);
        } else {
          AttachDatabase(reader, server, stop);
        }
      } catch (...) {
        DebugOutError("KeybHandlerFunc: exception by create\n");
      }
      break;
    default:
      break;
  }
}

}  // namespace

void PrintVersion() {
  std::string text = "HALCYRA SERVER:  RELEASE VERSION\n\n";
  text += std::string("VERSION:          ") + kServerVersionText + "\n";
  text += std::string("COMPILATION DATE: ") + __DATE__ + " " + __TIME__ + "\n";
  text += std::string("COMPILER:         GNU C++ ") + __VERSION__ + "\n";
  text +=
      "FEATURES:         MULTI USER LOGIN\n"
      "                  MESSAGE PROCESSING\n"
      "                  TIMER CONTROL\n"
      "                  EVENT PROCESSING\n"
      "                  DATABASE SUPPORT\n"
      "\n";
  DebugOutNotice("%s", text.c_str());
}

int KeybHandlerFunc(TKeyboardContext& context) {
  CKeyReader reader(context.input_fd, context.stop_event);
  bool stop = false;
  while (!stop) {
    if (!g_DatabaseRunning.load()) DebugOutNotice("%s", kMenuNotRunning);
    const char key = reader.ReadKey(stop);
    if (stop) break;
    CTaviServer* server = context.server ? context.server() : nullptr;
    if (server == nullptr || !server->IsStarted()) continue;
    HandleKey(key, reader, context, server, stop);
  }
  return 0;
}

void CKeyboardThread::Execute() {
  try {
    KeybHandlerFunc(m_context);
  } catch (...) {
    fputs("** Win32 exception in keyboard handler, terminate\n", stderr);
    fflush(stderr);
  }
}
