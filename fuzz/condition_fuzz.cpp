// A condition document as the condition library reads it from a host: the
// reader never throws, whatever the text; the templates read are written as a
// document again, and reading that and writing it once more gives the same
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "condition/condition_document.h"
#include "condition/condition_text.h"

namespace {

std::string ReadAndWrite(const std::string& text) {
  TTaviConditionTemplates templates;
  std::string report;
  ReadConditionDocument(templates, text, report);
  std::string document;
  WriteConditionDocument(templates, document);
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string once = ReadAndWrite(text);
  ConditionParameterSet parameters;
  ScanConditionParameters(parameters, once);
  if (ReadAndWrite(once) != once) abort();
  return 0;
}
