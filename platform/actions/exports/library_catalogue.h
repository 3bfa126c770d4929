#pragma once

#include "platform/actions/model/catalogue.h"

namespace PlxPLC {

// What the library's load sequence builds into the catalogue: the whole
// built-in catalogue (full_catalogue.cpp), or the small one of the seeded test
// build (tests/seeded_catalogue.cpp). Each library links exactly one.
void BuildLibraryCatalogue(TPlxActionCatalogue& catalogue);

}  // namespace PlxPLC
