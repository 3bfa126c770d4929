// Test helpers: the texts that the loaded action library hands out for an
// entry, and a catalogue text source over a fixed map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "dialogs/plavik/model/catalogue_text_source.h"

namespace PlxPLC::testing {

struct TEntryTexts {
  std::u16string Name;
  std::u16string Description;
  bool operator==(const TEntryTexts&) const = default;
};

// Empty texts for an entry that the library lacks.
TEntryTexts ClassTexts(int32_t class_code);
TEntryTexts ActionTexts(int32_t action_code);
TEntryTexts ParameterTexts(int32_t action_code, int32_t position);  // code 0: generic parameters
TEntryTexts EventFieldTexts(int32_t position);
TEntryTexts EventDescriptionTexts();
TEntryTexts MatchDescriptionTexts();
// The display name of an enumeration value (enum_type 1: Bool).
std::u16string EnumValueName(int32_t enum_type, int32_t value);

// The action library's switch: 0 native, 1 translated (the state at load).
void SetTranslation(bool translated);
bool Translation();

class TMapTexts : public ICatalogueTextSource {
 public:
  explicit TMapTexts(std::map<uint32_t, std::u16string> texts) : texts_(std::move(texts)) {}
  std::u16string Text(uint32_t id) const override {
    const auto it = texts_.find(id);
    return it == texts_.end() ? std::u16string() : it->second;
  }

 private:
  std::map<uint32_t, std::u16string> texts_;
};

}  // namespace PlxPLC::testing
