// The handle exports of the client library over the redundant client.
#include "procapi/redundant_client.h"

using TExportClient = TTaviRedundandClient;

#include "procapi/exports/client_export_bodies.h"
