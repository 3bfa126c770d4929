// The setup the setup program edits: the program-wide current setup (owned by
// the setup object manager; none before the first new, import or read), the
// factory its setups are built with, and the I/O client being configured.
#pragma once

class CKC0_SO_Client;
class CServerSetupObject;
class TServerSetupFactory;

// The reference itself: the setup object manager owns what it holds.
CServerSetupObject*& CurrentSetupReference();
inline CServerSetupObject* CurrentSetup() { return CurrentSetupReference(); }

// The match library's factory (named actions and mapping rules are the real
// lists) naming the recording product's and the platform's action catalogues
// (the log settings list their actions).
const TServerSetupFactory& TaviSetSetupFactory();

// The client the I/O client dialog edits: the main form's client list sets it
// before it shows the dialog.
CKC0_SO_Client*& CurrentIOClient();
