#pragma once

#include <span>
#include <string_view>

#include "platform/actions/model/catalogue.h"

namespace PlxPLC {

// Fills `catalogue` with the built-in classes, actions, GeneralEventInfo,
// generic parameters, enumeration types and values, in this order. Whatever an
// operation raises passes on; entries filed before stay filed.
void BuildActionCatalogue(TPlxActionCatalogue& catalogue);

// A part of the built-in catalogue, named by the tables' spellings: the
// classes, actions and enumeration types listed, in the order listed, with
// GeneralEventInfo, every generic parameter, the Bool values and the values of
// the listed types. Every entry takes its row of the full build.
struct TCatalogueSelection {
  std::span<const std::u16string_view> classes;
  std::span<const std::u16string_view> actions;
  std::span<const std::u16string_view> enum_types;
};

// The full build's steps over the selected rows; a name the tables lack
// raises std::invalid_argument before anything is filed.
void BuildActionCatalogue(TPlxActionCatalogue& catalogue, const TCatalogueSelection& selection);

}  // namespace PlxPLC
