// The catalogue texts installer: pushes the display names and descriptions of
// the whole platform action catalogue from the catalogue texts into the
// action library, so that every later reader of it in the process gets them.
#pragma once

namespace PlxPLC {

// One pass over every entry, reading with the current UseLocalisedTexts:
// the action library's native-translation switch set to it, then classes,
// enumeration values, actions each with its parameters, the generic
// parameters, the match template description, the event description and the
// 20 event-data fields. Results of the action library are not looked at and
// nothing thrown is caught.
void InstallCatalogueTexts();

// The native pass (UseLocalisedTexts false), then the localised pass (true),
// which leaves the action library in its translated mode. The library's load
// step runs it once, before anything else of the library.
void RunCatalogueTextsInstaller();

}  // namespace PlxPLC
