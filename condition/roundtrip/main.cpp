// condition_roundtrip: reads a condition document on standard input, writes
// the reader's report to standard error and the document, written again from
// what was read, to standard output.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "condition/condition_document.h"

int main() {
  std::ios::sync_with_stdio(false);
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  TTaviConditionTemplates templates;
  std::string report;
  ReadConditionDocument(templates, input, report);
  std::string document;
  WriteConditionDocument(templates, document);
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fwrite(document.data(), 1, document.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
