#pragma once

#include <string>
#include <vector>

#include "platform/actions/model/catalogue.h"

// Action extension files: enumerations, action classes and actions declared
// in "plc*.xml" files of the data folder, added to the catalogue at load.

namespace PlxPLC {

// Every regular file whose name matches "plc*.xml" (ignoring case) in the
// data folder (HALCYRA_DATA_DIR, else the program's folder), in the byte
// order of the names, each read with LoadXMLExtension. Never raises.
void LoadXMLExtensions();
// One file into the process's catalogue; failures go to standard error.
void LoadXMLExtension(const std::string& path);

// The folder searched, with a trailing '/'; empty when unknown.
std::string ExtensionFolder();
// The matching file names of `folder`, in byte order.
std::vector<std::string> ExtensionFiles(const std::string& folder);

// Adds what the document text declares to `catalogue`; raises for text that
// is not well-formed XML.
void ReadXMLExtension(const std::string& text, TPlxActionCatalogue& catalogue);

}  // namespace PlxPLC
