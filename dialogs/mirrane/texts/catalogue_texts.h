// The catalogue texts of the dialog library: its own string table holds the
// display names and descriptions of the recording product's catalogue, which
// InstallCatalogueTexts hands to MrvActions while the library starts, once
// from the library's own table (native) and once from the module in force of
// the resource-language loader (translated), so that every catalogue built
// afterwards shows them.
//
// Text ids (32-bit): an entry's display name, its description at the next id
// (the comment's pair is the other way round: 50002, description 50001). The
// event description 50008, its fields 50010 + 2 x i (i below 14); class c
// 51400 + 2 x c; action a 51500 + 20 x a; its parameter i 51502 + 20 x a + 2 x i
// (an action owns 20 ids: a tenth parameter reads the ids of the next code);
// an enumeration value the id of its row in the enumeration table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace MrvPLC {

// The id of no enumeration text: the table holds nothing there.
inline constexpr uint32_t kNoEnumValueTextId = 51499;
// The longest text LoadCatalogueText gives, in UTF-16 units.
inline constexpr size_t kMaxCatalogueTextLength = 4097;

inline constexpr uint32_t kCommentDescriptionTextId = 50001;
inline constexpr uint32_t kCommentTextId = 50002;
inline constexpr uint32_t kEventDescriptionTextId = 50008;
inline constexpr uint32_t kFirstEventFieldTextId = 50010;
// The event fields that have texts.
inline constexpr int32_t kEventFieldTexts = 14;
inline constexpr uint32_t kFirstClassTextId = 51400;
inline constexpr uint32_t kFirstActionTextId = 51500;
inline constexpr uint32_t kActionTextIds = 20;

// The text of the id from the current pass's module: the module's own string
// table in the native pass (and outside a pass), the module in force of the
// resource-language loader in the translated one. Empty for an id without a
// text; cut to kMaxCatalogueTextLength units (one less where the cut would
// split a surrogate pair).
std::u16string LoadCatalogueText(uint32_t id);

// One row of the enumeration table: a type's value and its text id.
struct TEnumValueTextRow {
  int32_t type;
  int32_t value;
  uint32_t id;
};
// The enumeration table in its order: 561 rows of 72 types, Bool (type 5) first.
std::span<const TEnumValueTextRow> EnumValueTextRows();
// The id of the first row of the type and value; kNoEnumValueTextId without one.
uint32_t EnumValueTextId(int32_t type, int32_t value);

// Where a pass takes its texts from: LoadCatalogueText, or a test's loader.
using TCatalogueTextLoader = std::u16string (*)(uint32_t id);

// One pass: MrvAct_SetNativeTranslation(translated), then the texts of the
// classes, the enumeration values, the actions, each action's parameters, the
// comment, the event description and its fields. Set calls' results are not
// looked at; a missing text installs the empty text.
void InstallCatalogueTextPass(bool translated, TCatalogueTextLoader load = LoadCatalogueText);
// The native pass, then the translated one, which stays in force.
void InstallCatalogueTexts();

}  // namespace MrvPLC
