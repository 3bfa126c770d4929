// Load and unload of libPlxActions.so. Every step of the load sequence is
// written out here, in its order, so that nothing hangs on the order in which
// the static objects of different files are made.
#include <exception>
#include <string>

#include "framework/base/crash_handler.h"
#include "framework/base/registry.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/exports/library_catalogue.h"
#include "platform/actions/extensions/xml_extensions.h"
#include "platform/actions/foreign/mrv_actions_wrapper.h"
#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/event_data.h"
#include "platform/actions/model/message.h"
#include "platform/actions/mrvtext/mrv_maps.h"
#include "platform/common/debugger_line.h"

namespace PlxPLC {

namespace {

// The catalogue's containers and lock, then its entries. A failing builder
// leaves what it filed: the library loads with that.
void InitActionCatalogue() {
  TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
  try {
    BuildLibraryCatalogue(catalogue);
  } catch (const std::exception& e) {
    WriteDebuggerLine(std::string("PlxActionsDLL: action catalogue incomplete: ") + e.what());
  } catch (...) {
    WriteDebuggerLine("PlxActionsDLL: action catalogue incomplete");
  }
}

// The patterns and maps of the recording product's action texts. A failure
// leaves them to be built at the first conversion.
void InitMrvTextMaps() {
  try {
    InitializeMrvTextMaps();
  } catch (const std::exception& e) {
    WriteDebuggerLine(std::string("PlxActionsDLL: Mrv action text maps not built: ") + e.what());
  }
}

// The switch of the generic database fields, fixed for the life of the process;
// off when it cannot be read.
void ReadGenericFieldsSwitch() {
  try {
    SetStoreGenericParamsToDBFields(Zantor::ReadRegistryInteger(Zantor::kLocalMachine, kGenericFieldsKey,
                                                                Zantor::kKeyRead, kGenericFieldsValue, 0) != 0);
  } catch (...) {
    SetStoreGenericParamsToDBFields(false);
  }
}

class TPlxActionsLibrary {
 public:
  TPlxActionsLibrary() {
    // Static initialisation: the conversion tables of the recording product's
    // action texts, the thread-local slot of the last errors, the catalogue,
    // the switch of the generic database fields.
    InitMrvTextMaps();
    AllocateLastErrorSlot();
    InitActionCatalogue();
    ReadGenericFieldsSwitch();
    // Foreign actions go to the recording product's library, which is loaded
    // when the first one comes.
    MrvPLC::InstallMrvActionsWrapper();
    // Process attach: the framework's crash handlers, then the XML action
    // extensions of the data folder.
    Zantor::InstallCrashHandlers();
    LoadXMLExtensions();
  }

  ~TPlxActionsLibrary() {
    MrvPLC::RemoveMrvActionsWrapper();
    FreeLastErrorSlot();
    if (OpenHandleCount() != 0) WriteDebuggerLine("PlxActionsDLL: some actions/messages are not destroyed!");
  }
};

TPlxActionsLibrary g_library;

}  // namespace

}  // namespace PlxPLC
