// The catalogue of the seeded test build: a few classes, actions and
// enumeration types of the built-in catalogue, with their rows of the full
// build. Tests that need more entries add their names here.
#include <string_view>

#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/exports/library_catalogue.h"

namespace PlxPLC {

namespace {

constexpr std::u16string_view kClasses[] = {u"System", u"Video", u"CameraControl", u"Viewer"};
constexpr std::u16string_view kActions[] = {u"SystemStarted",    u"CustomAction", u"StartEvent", u"EventStarted",
                                            u"SensorVideoAlarm", u"ZoomIn",       u"ZoomOut",    u"ViewerTextOutput"};
constexpr std::u16string_view kEnumTypes[] = {u"ADArea", u"VMDGroup", u"VideoSensorKind", u"VMDCycle",
                                              u"PlcClientType"};

}  // namespace

void BuildLibraryCatalogue(TPlxActionCatalogue& catalogue) {
  BuildActionCatalogue(catalogue, TCatalogueSelection{kClasses, kActions, kEnumTypes});
}

}  // namespace PlxPLC
