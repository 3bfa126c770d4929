// The handle exports of the text-port library over its client engine.
#include "procapi/telnet/telnet_client.h"

using TExportClient = TaviTelnet::TTaviGeneralClient;

#include "procapi/exports/client_export_bodies.h"
