// The name proposed for a new object of a resource list.
#pragma once

#include <string>

class TRessourceList;

// text when no object of the list is named so (without regard to case), else
// the first free of text + "(1)", text + "(2)", ...
std::string NewObjectName(const std::string& text, TRessourceList& list);
