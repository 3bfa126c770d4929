// The forms of the program TaviSet: every setup library's, registered as the
// program makes them (main.cpp), the main form's hooks bound to them.
#pragma once

class TFormRegistry;

// Registers the forms and readies the action editor's catalogues; the caller
// makes them (CreateAll with TaviSetFormOrder) and ends with ActionEditorShutdown.
void RegisterTaviSetForms(TFormRegistry& forms);
