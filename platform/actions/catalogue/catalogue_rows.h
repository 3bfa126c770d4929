#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The rows of the built-in catalogue, generated from the tables beside this
// header. Texts are shared: rows with equal (plain name, description) point
// at one text row; a null text pointer means the entry gets no texts.

namespace PlxPLC::catalogue_rows {

struct TTextRow {
  std::u16string_view display_name;
  std::u16string_view description;
};

struct TClassRow {
  std::u16string_view name;
  int32_t code;
  int32_t priority;
  const TTextRow* texts;
};

struct TActionRow {
  std::u16string_view name;
  int32_t code;
  int32_t class_code;
  int32_t priority;
};

// A generic parameter, an event field or a parameter of an action.
struct TParameterRow {
  std::u16string_view name;
  int32_t type;
  int32_t domain;
  int32_t priority;
  int32_t enum_type;
  int32_t event_fields;
  const TTextRow* texts;
};

// The texts and parameter list of the action row of the same position.
struct TDefinitionRow {
  const TTextRow* texts;
  std::span<const TParameterRow> parameters;
};

struct TEnumTypeRow {
  std::u16string_view name;
  int32_t code;
};

struct TEnumValueRow {
  std::u16string_view name;
  int32_t type_code;
  int32_t value;
  const TTextRow* texts;
};

extern const TTextRow kCatalogueTexts[];

std::span<const TTextRow> TextRows();
std::span<const TClassRow> ClassRows();
// In build order; the position is the internal index.
std::span<const TActionRow> ActionRows();
// One row per action row, or none while the definitions are not filled.
std::span<const TDefinitionRow> DefinitionRows();
std::span<const TParameterRow> EventFieldRows();
std::span<const TParameterRow> GenericParameterRows();
// In registration order, names as the table writes them.
std::span<const TEnumTypeRow> EnumTypeRows();
std::span<const TEnumValueRow> EnumValueRows();

}  // namespace PlxPLC::catalogue_rows
