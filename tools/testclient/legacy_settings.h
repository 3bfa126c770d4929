// The settings keys of the test client under the current user, and the move
// of the key that older versions kept under the maker's former name.
#pragma once

#include <string>
#include <string_view>

// "\Software\Quandrel\Halcyra\" followed by the sub-key name and a suffix.
inline constexpr std::string_view kSettingsRoot = "\\Software\\Quandrel\\Halcyra\\";
// The same folder under the maker's former name (stored as UTF-8).
inline constexpr std::string_view kLegacySettingsRoot = "\\Software\\Qu\xC3\xA4ndrel\\Halcyra\\";
// The sub-keys of the settings key, each moved on its own when it is missing.
inline constexpr std::string_view kMovedSettingsSubKeys[] = {"CmdList", "FilterMirrane", "FilterHalcyra",
                                                             "FilterPlavik", "MacroList"};

// When the default key exists under the former name: copies it with its values
// and sub-keys to the current default key unless that exists, then copies each
// sub-key of kMovedSettingsSubKeys that the current key lacks, then deletes the
// former key with everything below it. Nothing is reported: a failure ends the
// move at that point and leaves the former key, so no setting is lost.
void MoveLegacySettings();
