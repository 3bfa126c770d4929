// zantor-probe <command> <arguments...>
#include <cstdlib>
#include <iostream>

#include "framework/base/deliverable.h"
#include "framework/probe/probe.h"
#include "framework/rtsp/rtsp_log.h"

namespace zantor_probe {

namespace {

// The deliverable is chosen before the framework's load steps run (the crash
// handlers decide at load).
struct EarlyDeliverable {
  EarlyDeliverable() {
    if (const char* name = std::getenv("HALCYRA_ZANTOR_DELIVERABLE"); name && *name) Zantor::SelectDeliverable(name);
  }
};
__attribute__((init_priority(101))) const EarlyDeliverable early_deliverable;

}  // namespace

}  // namespace zantor_probe

int main(int argc, char** argv) {
  if (const char* name = std::getenv("HALCYRA_ZANTOR_DELIVERABLE"); name && *name) {
    if (!Zantor::SelectDeliverable(name)) {
      std::cerr << "unknown deliverable: " << name << "\n";
      return 2;
    }
  }
  // The RTSP logs see this share of their disk free, however full the machine's disk is.
  if (const char* share = std::getenv("HALCYRA_PROBE_DISK_FREE"); share && *share) {
    char* end = nullptr;
    const unsigned long percent = std::strtoul(share, &end, 10);
    if (*end != '\0' || percent > 100) {
      std::cerr << "HALCYRA_PROBE_DISK_FREE is a percentage (0 to 100): " << share << "\n";
      return 2;
    }
    Zantor::RtspLogFile::SetDefaultDiskQuery([percent](const std::string&, uint64_t& free_units, uint64_t& total_units) {
      free_units = percent;
      total_units = 100;
      return true;
    });
  }
  return zantor_probe::RunProbe("zantor-probe", "HALCYRA_ZANTOR_DELIVERABLE selects the deliverable's forms (default PlxDBI)\n",
                                argc, argv);
}
