// The template exports that move analytics templates between the caller and
// a remote server: listing them as new registry handles, reading one into a
// registry's tree, and sending a batch of template commands.
#include <cstdint>

#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/held_templates.h"
#include "platform/dbi/server/plx_server.h"
#include "platform/dbi/setup/records_shape.h"

namespace {

using Zantor::Guid;
using Zantor::ReferencePointer;

// Whether the kind has template commands.
bool HasTemplateCommands(int32_t kind) {
  uint32_t list_command = 0;
  uint32_t read_command = 0;
  return TemplateCommandsOf(kind, list_command, read_command);
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxServer_EnumTemplates(uint32_t server, int32_t kind, const uint8_t* id, void* user,
                                        TPlxDBIGuidCallback callback, bool flag) {
  return ExportGuard("PlxServer_EnumTemplates", [&](const ExportCall& call) {
    const ReferencePointer<TPlxServer> remote = RecordRemoteServer(server);
    if (!HasTemplateCommands(kind)) return;
    const Guid media_channel = IdArgument(call, id, "id");
    const bool taken = callback != nullptr && user != nullptr;
    for (const ReferencePointer<CPlxClientSetup>& setup :
         EnumServerTemplates(remote.Get(), kind, media_channel, flag ? 1 : 0)) {
      // Without a taker no handle is made: nobody could destroy it.
      if (!taken) continue;
      // The handle list holds the object from here; the caller destroys it.
      const uint32_t handle = ConfigurationTreeHandles().Add(setup);
      callback(user, reinterpret_cast<const uint8_t*>(&handle), nullptr);
    }
  });
}

PLXDBI_API bool PlxRegistry_ReadTemplate(uint32_t registry, int32_t kind, const uint8_t* first_id,
                                         const uint8_t* second_id) {
  return ExportGuard("PlxRegistry_ReadTemplate", [&](const ExportCall& call) {
    const ReferencePointer<CPlxClientSetup> setup = RecordSetup(registry);
    if (!HasTemplateCommands(kind)) return;
    setup->ReadTemplate(kind, IdArgument(call, first_id, "first id"), IdArgument(call, second_id, "second id"));
  });
}

PLXDBI_API bool PlxServer_WriteTemplates(uint32_t server, const TTemplateCommand* commands, int32_t count) {
  return ExportGuard("PlxServer_WriteTemplates", [&] {
    const ReferencePointer<TPlxServer> found = ServerHandles().FindAs<TPlxServer>(server);
    const uint32_t elements = count > 0 ? static_cast<uint32_t>(count) : 0;
    const HeldTemplates templates(commands, elements);
    // Sent one-way: the server answers nothing to template commands.
    SendTemplateCommands(found->GetRemoteServer(0), commands, elements, templates.ObjectOf());
  });
}

}  // extern "C"
