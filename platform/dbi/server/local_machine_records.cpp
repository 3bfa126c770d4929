/*
 * Describes the Linux machine and its clock in fixed-layout binary records. The Machine functions
 * each build one record from system calls, /proc or the time zone database, starting from zeroed
 * memory so that a source that fails leaves zeros or a fallback. The two Fill functions then copy
 * those records to their fixed offsets in a byte buffer. No state is kept between calls, apart
 * from the C library's time zone data that tzset refreshes.
 */
#include "platform/dbi/server/local_machine_records.h"

#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "framework/base/date_time.h"
#include "framework/base/module.h"
#include "framework/base/text_convert.h"

namespace {

constexpr uint64_t kLowestAddress = 0x10000;
constexpr uint64_t kHighestAddress = 0x7FFFFFFEFFFF;
constexpr int64_t kSecondsPerDay = 86400;

// The value of "key : value" lines of a /proc file, or `fallback`.
uint64_t ProcValue(const char* file, const std::string& key, uint64_t fallback) {
  // A file that cannot be opened yields no lines and so ends in the fallback.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(name.find_last_not_of(" \t") + 1);
    // The whole name has to match, so that "model" does not pick up "model name". The first match
    // wins, which for /proc/cpuinfo means the first processor listed.
    if (name != key) continue;
    // Parsing stops at the first non-digit after the number, so a " kB" suffix is ignored and the
    // caller scales the value.
    return std::strtoull(line.c_str() + colon + 1, nullptr, 10);
  }
  return fallback;
}

// Writes no terminator of its own: the target must be zeroed beforehand, and a long text is cut to
// N - 1 units so that the last one stays zero.
template <size_t N>
void CopyName(char16_t (&out)[N], const std::string& text) {
  std::u16string wide = Zantor::Utf8ToWide(text);
  if (wide.size() >= N) wide.resize(N - 1);
  std::copy(wide.begin(), wide.end(), out);
}

struct LocalState {
  long offset;  // seconds east of UTC
  bool daylight;
  std::string name;
};

LocalState StateAt(int64_t seconds) {
  const time_t moment = static_cast<time_t>(seconds);
  struct tm local {};
  localtime_r(&moment, &local);
  return {local.tm_gmtoff, local.tm_isdst > 0, local.tm_zone != nullptr ? local.tm_zone : ""};
}

// Breaks the seconds down without any zone. Callers that want local wall-clock time add the zone's
// offset to the seconds first.
Zantor::SystemTime SystemTimeOf(int64_t seconds) {
  const time_t moment = static_cast<time_t>(seconds);
  struct tm broken {};
  gmtime_r(&moment, &broken);
  Zantor::SystemTime out;
  out.year = uint16_t(broken.tm_year + 1900);
  out.month = uint16_t(broken.tm_mon + 1);
  out.day_of_week = uint16_t(broken.tm_wday);
  out.day = uint16_t(broken.tm_mday);
  out.hour = uint16_t(broken.tm_hour);
  out.minute = uint16_t(broken.tm_min);
  out.second = uint16_t(broken.tm_sec);
  return out;
}

int64_t YearStart(int year) {
  struct tm start {};
  start.tm_year = year - 1900;
  start.tm_mday = 1;
  return static_cast<int64_t>(timegm(&start));
}

}  // namespace

void KernelVersionNumbers(const std::string& release, uint32_t& major, uint32_t& minor, uint32_t& build) {
  major = minor = build = 0;
  uint32_t* parts[] = {&major, &minor, &build};
  size_t at = 0;
  // Parsing stops at the first part that is not followed by a dot, leaving the later ones 0:
  // "6.1-rc3" gives 6, 1, 0.
  for (uint32_t* part : parts) {
    if (at >= release.size() || release[at] < '0' || release[at] > '9') return;
    uint64_t value = 0;
    while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
      // Clamping at every digit keeps the 64-bit product from overflowing, however long the number
      // is.
      value = std::min<uint64_t>(value * 10 + uint64_t(release[at++] - '0'), UINT32_MAX);
    }
    *part = static_cast<uint32_t>(value);
    if (at >= release.size() || release[at] != '.') return;
    ++at;
  }
}

TSystemInfoRecord MachineSystemInfo() {
  TSystemInfoRecord info{};
#if defined(__aarch64__)
  info.ProcessorArchitecture = 12;
#else
  info.ProcessorArchitecture = 9;
#endif
  info.PageSize = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
  info.MinimumApplicationAddress = kLowestAddress;
  info.MaximumApplicationAddress = kHighestAddress;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    // The mask has 64 bits, so processors from number 64 on are left out of it, though
    // NumberOfProcessors still counts them.
    for (int cpu = 0; cpu < 64; ++cpu) {
      if (CPU_ISSET(cpu, &set)) info.ActiveProcessorMask |= uint64_t(1) << cpu;
    }
  }
  info.NumberOfProcessors = static_cast<uint32_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  info.ProcessorType = 8664;
  info.AllocationGranularity = 65536;
  info.ProcessorLevel = static_cast<uint16_t>(ProcValue("/proc/cpuinfo", "cpu family", 0));
  const uint64_t model = ProcValue("/proc/cpuinfo", "model", 0);
  const uint64_t stepping = ProcValue("/proc/cpuinfo", "stepping", 0);
  // Model in the high byte, stepping in the low one: model 0x9A with stepping 3 gives 0x9A03.
  info.ProcessorRevision = static_cast<uint16_t>((model & 0xFF) << 8 | (stepping & 0xFF));
  return info;
}

TMemoryStatusRecord MachineMemoryStatus() {
  TMemoryStatusRecord status{};
  status.Length = sizeof status;
  struct sysinfo machine {};
  if (sysinfo(&machine) == 0) {
    const uint64_t unit = machine.mem_unit != 0 ? machine.mem_unit : 1;
    status.TotalPhysical = uint64_t(machine.totalram) * unit;
    const uint64_t free_ram = uint64_t(machine.freeram) * unit;
    // MemAvailable is given in kB, so the fallback is divided by 1024 to go through the same
    // multiplication.
    status.AvailablePhysical = ProcValue("/proc/meminfo", "MemAvailable", free_ram / 1024) * 1024;
    // The load below subtracts available from total in unsigned arithmetic, so available must not
    // exceed total. With 16 GiB in total and 4 GiB available the load is 75.
    status.AvailablePhysical = std::min(status.AvailablePhysical, status.TotalPhysical);
    // The page file figures are physical memory plus swap, not swap alone.
    status.TotalPageFile = status.TotalPhysical + uint64_t(machine.totalswap) * unit;
    status.AvailablePageFile = status.AvailablePhysical + uint64_t(machine.freeswap) * unit;
  }
  if (status.TotalPhysical != 0) {
    status.MemoryLoad =
        static_cast<uint32_t>((status.TotalPhysical - status.AvailablePhysical) * 100 / status.TotalPhysical);
  }
  // Both address limits are inclusive, hence the + 1.
  status.TotalVirtual = kHighestAddress - kLowestAddress + 1;
  const uint64_t used = ProcValue("/proc/self/status", "VmSize", 0) * 1024;
  status.AvailableVirtual = status.TotalVirtual - std::min(used, status.TotalVirtual);
  return status;
}

TOsVersionRecord MachineOsVersion() {
  TOsVersionRecord version{};
  version.Size = sizeof version;
  struct utsname name {};
  if (uname(&name) == 0) {
    KernelVersionNumbers(name.release, version.MajorVersion, version.MinorVersion, version.BuildNumber);
  }
  version.PlatformId = 2;
  version.ProductType = 1;
  return version;
}

std::string MachineTimeZoneName() {
  const auto after_zoneinfo = [](const std::string& path) {
    const size_t at = path.find("zoneinfo/");
    // 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Europe/Berlin" becomes "Europe/Berlin".
    // A path without that part gives an empty name, which sends the search on to the next source.
    return at == std::string::npos ? std::string() : path.substr(at + 9);
  };
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (!name.empty() && name[0] == '/') name = after_zoneinfo(name);
    if (!name.empty()) return name;
  }
  char target[4096];
  const ssize_t length = readlink("/etc/localtime", target, sizeof target - 1);
  if (length > 0) {
    // readlink adds no terminator, so the text is built from the returned length. If
    // /etc/localtime is a plain file, the call fails and /etc/timezone is tried.
    const std::string name = after_zoneinfo(std::string(target, size_t(length)));
    if (!name.empty()) return name;
  }
  std::ifstream file("/etc/timezone");
  std::string line;
  if (std::getline(file, line) && !line.empty()) return line;
  return "UTC";
}

TDynamicTimeZoneRecord MachineTimeZone(int64_t now) {
  // localtime_r need not reread TZ by itself, so a changed setting is picked up here.
  tzset();
  TDynamicTimeZoneRecord record{};
  TTimeZoneRecord& zone = record.Zone;
  const int year = SystemTimeOf(now + StateAt(now).offset).year;
  // Whole days through the year (and a day on either side for the zones
  // far from UTC), each change of the daylight flag found to the second.
  const int64_t first = YearStart(year) - kSecondsPerDay, last = YearStart(year + 1) + kSecondsPerDay;
  LocalState standard = StateAt(first), daylight{0, true, {}};
  bool has_daylight = false;
  LocalState before = standard;
  for (int64_t day = first + kSecondsPerDay; day <= last; day += kSecondsPerDay) {
    const LocalState after = StateAt(day);
    // South of the equator the year can begin in daylight time; the first standard state found
    // then replaces that start value.
    if (!after.daylight && standard.daylight) standard = after;
    if (after.daylight != before.daylight) {
      int64_t low = day - kSecondsPerDay, high = day;  // before at low, after at high
      // Halves the day until low and high are one second apart, about 17 steps; high is then the
      // first second of the new state.
      while (high - low > 1) {
        const int64_t middle = low + (high - low) / 2;
        (StateAt(middle).daylight == before.daylight ? low : high) = middle;
      }
      // The date is expressed in the offset valid before the change. For Berlin in 2024, 01:00 UTC
      // on 31 March becomes 02:00, and 01:00 UTC on 27 October becomes 03:00.
      const Zantor::SystemTime date = SystemTimeOf(high + before.offset);
      // The extra days at both ends can show changes of the neighbouring years, which are dropped
      // here.
      if (date.year == year) {
        if (after.daylight) {
          zone.DaylightDate = date;
          daylight = after;
          has_daylight = true;
        } else {
          zone.StandardDate = date;
        }
      }
    }
    before = after;
  }
  // The sign is reversed because the bias is added to local time to get UTC: an offset of 3600 s
  // gives -60, and daylight time at 7200 s a DaylightBias of -60.
  zone.Bias = static_cast<int32_t>(-standard.offset / 60);
  CopyName(zone.StandardName, standard.name);
  if (has_daylight) {
    zone.DaylightBias = static_cast<int32_t>(-(daylight.offset - standard.offset) / 60);
    CopyName(zone.DaylightName, daylight.name);
  } else {
    // A year may end daylight time without starting it; the lone standard date is cleared so that
    // the record shows no transitions.
    zone.StandardDate = Zantor::SystemTime{};
    CopyName(zone.DaylightName, standard.name);
  }
  CopyName(record.KeyName, MachineTimeZoneName());
  return record;
}

// The size field stays 0 as well; the caller writes it along with the flag and identifier.
void FillServerInfoRecord(uint8_t (&record)[kLocalServerInfoSize]) {
  std::memset(record, 0, sizeof record);
  const TSystemInfoRecord system = MachineSystemInfo();
  const TMemoryStatusRecord memory = MachineMemoryStatus();
  const TOsVersionRecord os = MachineOsVersion();
  std::memcpy(record + kLocalSystemInfoAt, &system, sizeof system);
  std::memcpy(record + kLocalMemoryStatusAt, &memory, sizeof memory);
  std::memcpy(record + kLocalOsVersionAt, &os, sizeof os);
  // The function's own address identifies the module that contains this code, whichever program
  // loaded it.
  const Zantor::TFileVersionInfo version(Zantor::GetModuleOfAddress(reinterpret_cast<const void*>(&FillServerInfoRecord)));
  if (const Zantor::FixedFileInfo* fixed = version.Fixed()) {
    std::memcpy(record + kLocalFileVersionAt, fixed, sizeof *fixed);
  }
}

void FillDateTimeRecord(uint8_t (&record)[kLocalDateTimeInfoSize], uint32_t size) {
  std::memset(record, 0, sizeof record);
  const uint32_t limited = std::min(size, kLocalDateTimeInfoSize);
  std::memcpy(record, &limited, sizeof limited);
  Zantor::TZantorDateTime now;
  now.SetNow();
  std::memcpy(record + kLocalDateTimeAt, &now, sizeof now);
  // UTCMilliseconds counts from an earlier epoch than 1970, so the distance between the two is
  // subtracted.
  const int64_t seconds = int64_t(now.UTCMilliseconds() / 1000) - Zantor::kUnixEpochMilliseconds / 1000;
  const TDynamicTimeZoneRecord zone = MachineTimeZone(seconds);
  // The dynamic record fills bytes 32 to 463 exactly. Any smaller size gets the 172-byte record,
  // which ends at byte 204, with zeros after it.
  if (size >= kLocalDateTimeInfoSize) {
    std::memcpy(record + kLocalTimeZoneAt, &zone, sizeof zone);
  } else {
    std::memcpy(record + kLocalTimeZoneAt, &zone.Zone, sizeof zone.Zone);
  }
}
