#include "server/opc_calls.h"

TOPCServerCalls g_OPCServerCalls;
