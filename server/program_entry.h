// The program entry of TaviServer: exactly one command word.
#pragma once

#include "server/tavi_server_service.h"

// Exit code: -1 without a word, -2 with more than one, else 0.
int TaviServerMain(int argc, char** argv, TServerObjectFactory factory = DefaultServerObjectFactory(),
                   TPipeThreadFactory pipe_factory = nullptr);
