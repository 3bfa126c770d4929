// The setup program's connection dialogs: registration of their forms.
#pragma once

class TFormRegistry;

void RegisterConnectionForms(TFormRegistry& registry);
