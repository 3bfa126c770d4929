#include "framework/base/deliverable.h"

#include <atomic>
#include <iterator>

// Defined by the source that halcyra_framework_deliverable adds to a deliverable.
extern "C" __attribute__((weak, visibility("hidden"))) const char zantor_build_deliverable[];

namespace Zantor {

namespace {

constexpr const char* kPlxEnabling[] = {"PLX*", "Plavik*", "TESTZANTOR*", "Q-*", "RemoteTranscoder*", "RemotePlugin*",
                                        nullptr};
constexpr const char* kPlxExcluding[] = {"SORVIN*", "PLXVIEW*", nullptr};
constexpr const char* kMrvEnabling[] = {"MRV*", "TESTZANTOR*", "Q-*", "RemoteTranscoder*", "RemotePlugin*", nullptr};
constexpr const char* kMrvExcluding[] = {"MRVVIEW*", nullptr};

constexpr CrashForms kCrashCurrent = {CrashSwitch::kByName,   kPlxEnabling, kPlxExcluding, false, false,
                                      DumpNaming::kRotating,  TerminationText::kFull,      false, true,
                                      TerminateForm::kDumpAndFullText, true};
constexpr CrashForms kCrashActions = {CrashSwitch::kByName,   kPlxEnabling, kPlxExcluding, false, false,
                                      DumpNaming::kRotating,  TerminationText::kFull,      false, true,
                                      TerminateForm::kDumpAndFullText, false};
constexpr CrashForms kCrashMrv = {CrashSwitch::kByName, kMrvEnabling, kMrvExcluding, true, true,
                                  DumpNaming::kRotatingBesideProgram, TerminationText::kShort, true, false,
                                  TerminateForm::kShortText, true};
constexpr CrashForms kCrashPlavik = {CrashSwitch::kAlways, nullptr, nullptr, false, false,
                                     DumpNaming::kFixedBesideProgram, TerminationText::kNone, false, true,
                                     TerminateForm::kDumpAndShortText, true};
constexpr CrashForms kCrashOlder = {CrashSwitch::kAlways, nullptr, nullptr, false, false,
                                    DumpNaming::kFixedBesideProgram, TerminationText::kNone, true, false,
                                    TerminateForm::kShortText, true};
constexpr CrashForms kCrashNone = {CrashSwitch::kNone, nullptr, nullptr, false, false,
                                   DumpNaming::kRotating, TerminationText::kNone, false, false,
                                   TerminateForm::kShortText, false};

constexpr DeliverableForms kDeliverables[] = {
    {"PlxDBI", DateTextForm::kCurrent, true, StaticOutputForm::kStatout, true, &kCrashCurrent},
    {"PlxActions", DateTextForm::kCurrent, true, StaticOutputForm::kStatout, true, &kCrashActions},
    {"HalcyraActionGateTravo", DateTextForm::kCurrent, true, StaticOutputForm::kStatout, true, &kCrashActions},
    {"PlxActionsDlgs", DateTextForm::kCurrent, true, StaticOutputForm::kStatout, true, &kCrashNone},
    {"MrvActionsDlgs", DateTextForm::kOlder, false, StaticOutputForm::kStatout, false, &kCrashMrv},
    {"TRAVO", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false, &kCrashOlder},
    {"TaviOPC", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false, &kCrashOlder},
    {"TaviSerial", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false, &kCrashOlder},
    {"TaviCondition", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false, &kCrashOlder},
    {"TaviPlavik", DateTextForm::kOlder, false, StaticOutputForm::kOverride, false, &kCrashPlavik},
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
