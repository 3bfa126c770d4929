// The setup that the connection dialogs edit.
#pragma once

#include <functional>

class CServerSetupObject;

// The current setup; none when there is none.
using TConnectionSetupSource = std::function<CServerSetupObject*()>;
