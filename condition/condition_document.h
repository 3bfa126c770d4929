// The condition document: a "condition-list" of templates in XML. The reader
// never throws for bad content; every problem becomes one report line (CR LF).
#pragma once

#include <string>

#include "condition/condition_records.h"

namespace Zantor {
class XMLNode;
}

// Trees nested deeper than this stop with an "unexpected node" warning.
inline constexpr int kConditionTreeMaxDepth = 256;

// Appends one template per "condition" element, in document order.
void ReadConditionDocument(TTaviConditionTemplates& templates, const std::string& text, std::string& report);

// The tree that a "start-by", "stop-by" or "not" element holds, into `slot`.
void ReadConditionChild(const std::string& condition_name, const std::string& label, TTaviConditionNode& slot,
                        const Zantor::XMLNode& element, std::string& report, int depth = 0);
// One tree element into `slot`.
void ReadConditionNode(const std::string& condition_name, const std::string& label, TTaviConditionNode& slot,
                       const Zantor::XMLNode& element, std::string& report, int depth = 1);
// The "action" elements of "on-start" or "on-stop".
void ReadConditionActions(const std::string& condition_name, const std::string& label, TTaviConditionActions& actions,
                          const Zantor::XMLNode& element, std::string& report);
// Name and replacements of one "instance" element.
void ReadConditionInstance(const std::string& condition_name, const std::string& label,
                           TTaviConditionInstance& instance, const Zantor::XMLNode& element, std::string& report);

// The whole set as one document: declaration, indented, CR LF between lines.
void WriteConditionDocument(const TTaviConditionTemplates& templates, std::string& text);
