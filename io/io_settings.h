// The I/O program's registry layout, its connection defaults and the catalogue
// of its SystemError and SystemWarning reports.
#pragma once

#include <string>

#include "messages/action.h"

// "SOFTWARE\Quandrel\Halcyra\TaviIO\Connection\" and "...\TaviIO\Settings".
std::string ConnectionRegistryKey();
std::string SettingsRegistryKey();

// The process-wide connection defaults ("localhost", "TaviIO_01" at first).
std::string DefaultServerName();
std::string DefaultClientName();
// Reads "Servername" and "Devicename": a string value replaces the default; a
// missing value (or one of another type) is written back from the default.
void LoadConnectionDefaults();
// The device password ("DevicePassword" below the connection key, or its default).
std::string DevicePassword();

// The report actions: SystemError (61) or SystemWarning (62) with client 0,
// the group, the number and the formatted text; null arguments count as empty.
TaviAPI_Namespace::CAction* MakeSetupOpenFileError(const char* client, const char* file);
TaviAPI_Namespace::CAction* MakeSetupReceiveError(const char* client);
TaviAPI_Namespace::CAction* MakeSetupReadError(const char* client);
TaviAPI_Namespace::CAction* MakeInterfaceStartError(const char* interface, const char* failure);
TaviAPI_Namespace::CAction* MakeInterfaceLostError(const char* interface);
TaviAPI_Namespace::CAction* MakeInterfaceReattachedWarning(const char* interface);
TaviAPI_Namespace::CAction* MakeQltNotAttachedError(const char* interface);
TaviAPI_Namespace::CAction* MakeBusInitError(const char* text);
TaviAPI_Namespace::CAction* MakeBusSetupError(const char* text);
TaviAPI_Namespace::CAction* MakeBusStartError(const char* text);
TaviAPI_Namespace::CAction* MakeBusStoppedError(const char* text);
