#include "framework/base/deliverable.h"

#include <atomic>
#include <iterator>

// Defined by the source that halcyra_framework_deliverable adds to a deliverable.
extern "C" __attribute__((weak, visibility("hidden"))) const char zantor_build_deliverable[];

namespace Zantor {

namespace {

constexpr DeliverableForms kDeliverables[] = {
    {"PlxDBI", DateTextForm::kCurrent, true, StaticOutputForm::kStatout, true},
    {"PlxActions", DateTextForm::kCurrent, true, StaticOutputForm::kStatout, true},
    {"HalcyraActionGateTravo", DateTextForm::kCurrent, true, StaticOutputForm::kStatout, true},
    {"PlxActionsDlgs", DateTextForm::kCurrent, true, StaticOutputForm::kStatout, true},
    {"MrvActionsDlgs", DateTextForm::kOlder, false, StaticOutputForm::kStatout, false},
    {"TRAVO", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false},
    {"TaviOPC", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false},
    {"TaviSerial", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false},
    {"TaviCondition", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false},
    {"TaviPlavik", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false},
};

const DeliverableForms* BuildDeliverable() {
  if (zantor_build_deliverable != nullptr) {
    if (const DeliverableForms* row = FindDeliverable(zantor_build_deliverable)) return row;
  }
  return &kDeliverables[0];
}

std::atomic<const DeliverableForms*>& Selected() {
  static std::atomic<const DeliverableForms*> selected{BuildDeliverable()};
  return selected;
}

}  // namespace

const DeliverableForms* FindDeliverable(std::string_view name) {
  for (const DeliverableForms& row : kDeliverables) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

const DeliverableForms& CurrentDeliverable() {
  return *Selected().load(std::memory_order_acquire);
}

bool SelectDeliverable(std::string_view name) {
  const DeliverableForms* row = FindDeliverable(name);
  if (row == nullptr) return false;
  Selected().store(row, std::memory_order_release);
  return true;
}

}  // namespace Zantor
