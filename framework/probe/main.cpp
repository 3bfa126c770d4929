// zantor-probe <command> <arguments...>
#include <cstdlib>
#include <iostream>

#include "framework/base/deliverable.h"
#include "framework/probe/probe.h"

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
  return zantor_probe::RunProbe("zantor-probe", "HALCYRA_ZANTOR_DELIVERABLE selects the deliverable's forms (default PlxDBI)\n",
                                argc, argv);
}
