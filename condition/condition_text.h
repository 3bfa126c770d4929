// Names and "$" parameters of condition texts.
#pragma once

#include <map>
#include <set>
#include <string>

#include "framework/base/string_icless.h"

// Parameter names, one per name whatever its case (first spelling kept).
using ConditionParameterSet = std::set<std::string, Zantor::TStringICLess>;
// Parameter name to value, keys without regard to case.
using TTaviConditionReplacements = std::map<std::string, std::string, Zantor::TStringICLess>;

// The characters that end a parameter name after "$".
bool IsConditionParameterDelimiter(char c);

// Adds every parameter name that follows a "$" in the text.
void ScanConditionParameters(ConditionParameterSet& set, const std::string& text);

// Replaces "$" + name (without regard to case) by the value, for every entry
// in map order; a name counts only where a delimiter or the end of the text
// follows it. Inserted values are not searched again for the same name.
void ApplyReplacements(std::string& text, const TTaviConditionReplacements& replacements);

// The same for an action's text form: a value inside a quoted string gets '"'
// and '\\' escaped; false when a value outside quotes holds '(', ')', ',', '"',
// CR or LF (the action would change shape).
bool ApplyActionReplacements(std::string& text, const TTaviConditionReplacements& replacements);
