// The setup program's connection dialogs: registration of their forms.
#pragma once

class IServerSearch;
class TFormRegistry;

// search: how the redundancy server dialog searches the network (none: through the client API).
void RegisterConnectionForms(TFormRegistry& registry, IServerSearch* search = nullptr);
