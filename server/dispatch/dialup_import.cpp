#include "server/dispatch/dialup_import.h"

#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debug_out.h"
#include "base/file_helpers.h"
#include "base/registry_values.h"
#include "server/server_options.h"
#include "server/setup_change.h"
#include "setupmodel/server_setup.h"
#include "tavi_mrv.h"

namespace {

constexpr const char kFileName[] = "dialup-servers.csv";
constexpr const char kImportValue[] = "ImportCPAList";
constexpr size_t kLineMax = 2047;
constexpr size_t kStoredPasswordSize = 64;
constexpr int32_t kHoursPerDay = 24;
// The wait before the changed setup is handed over.
constexpr auto kSettle = std::chrono::milliseconds(1000);

void Wipe(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

// A text field up to the separator: at least one byte, at most DIALUP_FIELD_MAX.
bool ReadText(const char*& at, char sep, std::string& out) {
  const char* end = std::strchr(at, sep);
  const size_t length = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
  if (length == 0 || length > DIALUP_FIELD_MAX) return false;
  out.assign(at, length);
  at += length;
  // One pair of surrounding double quotes goes.
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
  return true;
}

bool ReadNumber(const char*& at, int32_t& out) {
  char* end = nullptr;
  const long value = std::strtol(at, &end, 10);
  if (end == at) return false;
  out = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
  at = end;
  return true;
}

bool Expect(const char*& at, char sep) {
  if (*at != sep) return false;
  ++at;
  return true;
}

// name, host, start, count, user, password, one more field, separated by sep.
bool ParseWith(const char* line, char sep, TDialUpLine& out) {
  std::string unused;
  const char* at = line;
  return ReadText(at, sep, out.Name) && Expect(at, sep) && ReadText(at, sep, out.Host) && Expect(at, sep) &&
         ReadNumber(at, out.StartHour) && Expect(at, sep) && ReadNumber(at, out.HourCount) && Expect(at, sep) &&
         ReadText(at, sep, out.User) && Expect(at, sep) && ReadText(at, sep, out.Password) && Expect(at, sep) &&
         ReadText(at, sep, unused);
}

}  // namespace

TDialUpLine::~TDialUpLine() { Wipe(Password); }

bool ParseDialUpLine(const char* text, TDialUpLine& out) {
  std::string line(text);
  for (size_t i = 0; i < line.size(); ++i) {
    if (std::iscntrl(static_cast<unsigned char>(line[i]))) {
      explicit_bzero(line.data() + i, line.size() - i);
      line.resize(i);
      break;
    }
  }
  out = TDialUpLine();
  // A line that starts with a separator has no name.
  const bool read = !line.empty() && line[0] != ';' && line[0] != ',' &&
                    (ParseWith(line.c_str(), ';', out) || (out = TDialUpLine(), ParseWith(line.c_str(), ',', out)));
  Wipe(line);
  if (!read || out.Name.empty() || out.Host.empty() || out.User.empty() || out.Password.empty()) {
    out = TDialUpLine();
    return false;
  }
  if (out.StartHour < 0 || out.StartHour >= kHoursPerDay) out.StartHour = 0;
  if (out.HourCount < 0) out.HourCount = 0;
  if (out.HourCount > kHoursPerDay) out.HourCount = kHoursPerDay;
  return true;
}

THourFlags DialUpHours(int32_t start, int32_t count) {
  THourFlags hours{};
  for (int32_t k = 0; k < count && k < kHoursPerDay; ++k) hours[static_cast<size_t>((start + k) % kHoursPerDay)] = true;
  return hours;
}

bool MergeDialUpServers(CServerServerSetup& setup, const std::vector<TDialUpLine>& lines) {
  bool taken = false;
  auto& servers = setup.MrvServers.Servers;
  for (const TDialUpLine& line : lines) {
    TTaviMrvServerSetupEntry* entry = nullptr;
    for (auto& server : servers) {
      if (strcasecmp(server.Alias.c_str(), line.Name.c_str()) == 0) {
        entry = &server;
        break;
      }
    }
    if (entry != nullptr) {
      DebugOutNotice("ENTRY %s already found, modifying it\n", line.Name.c_str());
    } else {
      char stored[kStoredPasswordSize] = {};
      const bool encoded = TaviMrv_PasswordToStoredForm(line.Password.c_str(), stored);
      stored[kStoredPasswordSize - 1] = '\0';
      if (!encoded) {
        explicit_bzero(stored, sizeof stored);
        DebugOutError("ENTRY %s skipped: the password cannot be stored\n", line.Name.c_str());
        continue;
      }
      TTaviMrvServerSetupEntry added;
      added.Alias = line.Name;
      added.Host = line.Host;
      added.User = line.User;
      added.Password = stored;
      explicit_bzero(stored, sizeof stored);
      added.DeactivateLiveCheck = false;
      added.DeactivateEcho = false;
      servers.push_back(added);
      Wipe(added.Password);
      entry = &servers.back();
      DebugOutNotice("ENTRY %s is inserted\n", line.Name.c_str());
    }
    entry->Enabled = true;
    entry->DialUpConnection = true;
    entry->DialUpCPAConnection = line.StartHour != 0 || line.HourCount != 0;
    entry->DialUpCPATimeSettings = DialUpHours(line.StartHour, line.HourCount);
    taken = true;
  }
  return taken;
}

bool ReadDialUpFile(const std::string& path, std::vector<TDialUpLine>& lines) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  DebugOutNotice("DIALUP server file found\n");
  WriteRegistryDWord(kServerOptionsKey, kImportValue, 0);
  char buffer[kLineMax + 1];
  try {
    bool continued = false;
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
      const bool whole = std::strchr(buffer, '\n') != nullptr || std::feof(file);
      // The rest of a line longer than the buffer is not a line of its own.
      if (!continued) {
        TDialUpLine line;
        if (ParseDialUpLine(buffer, line)) lines.push_back(line);
      }
      continued = !whole;
    }
  } catch (...) {
    DebugOutNotice("Exception on process DIALUP server file\n");
  }
  explicit_bzero(buffer, sizeof buffer);
  std::fclose(file);
  return true;
}

CDialUpImporter::~CDialUpImporter() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CDialUpImporter::Start() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_running || m_stop) return;
  if (m_thread.joinable()) m_thread.join();
  m_running = true;
  m_thread = std::thread([this] { Run(); });
}

void CDialUpImporter::Run() {
  auto done = [this] {
    std::lock_guard<std::mutex> lock(m_lock);
    m_running = false;
  };
  int32_t import = 1;
  if (!ReadRegistryDWord(kServerOptionsKey, kImportValue, &import)) import = 1;
  std::string path;
  try {
    path = GetDataFolder() + kFileName;
  } catch (...) {
    import = 0;
  }
  std::vector<TDialUpLine> lines;
  if (import == 0 || !ReadDialUpFile(path, lines)) return done();
  {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_wake.wait_for(lock, kSettle, [this] { return m_stop; })) {
      m_running = false;
      return;
    }
  }
  const TSetupChangeResult result =
      ApplySetupChange(m_globals, [&](CServerServerSetup& setup) { return MergeDialUpServers(setup, lines); });
  if (result != TSetupChangeResult::kApplied && result != TSetupChangeResult::kNotChanged) {
    DebugOutError("DIALUP servers not imported: the setup could not be changed\n");
  }
  DebugOutWarning("DIALUP server file %s holds clear-text passwords and should be removed\n", path.c_str());
  done();
}
