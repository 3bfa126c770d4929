// Where the catalogue texts installer reads its texts: the native source, the
// catalogue string table that the module holding this code exports (the
// library, or a program that links the model: halcyra_string_table(<target>
// FILES ${PLXACTIONSDLGS_CATALOGUE_STRINGS} EXPORT)), and the localised
// source, which is the native one until the library's start-up installs the
// texts of its language module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/common/string_table.h"

namespace PlxPLC {

// The longest text a catalogue text may have, in UTF-16 units; a longer one
// arrives cut.
inline constexpr size_t kCatalogueTextLimit = 4097;

class ICatalogueTextSource {
 public:
  virtual ~ICatalogueTextSource() = default;
  // The text of the id; the empty text for an id the source lacks.
  virtual std::u16string Text(uint32_t id) const = 0;
};

// The string table that a loaded module exports (module: its load base or
// any address in it, null for the program), found when the source is made;
// a module without a table gives only empty texts.
class TModuleCatalogueTexts : public ICatalogueTextSource {
 public:
  explicit TModuleCatalogueTexts(const void* module) : table_(ModuleStringTable(module)) {}
  std::u16string Text(uint32_t id) const override;

 private:
  TStringTable table_;
};

// The table of the module that holds this code.
const ICatalogueTextSource& NativeCatalogueTexts();
// The source of the localised pass: the one installed last, else the native one.
const ICatalogueTextSource& LocalisedCatalogueTexts();
// Installs the source of the localised pass; null returns to the native one.
void SetLocalisedCatalogueTexts(std::unique_ptr<const ICatalogueTextSource> source);

// Which source LoadCatalogueText reads: true (the state at load) the
// localised one, false the native one.
bool UseLocalisedTexts();
void SetUseLocalisedTexts(bool localised);

// The text of the id from the source that UseLocalisedTexts selects, cut to
// kCatalogueTextLimit units; the empty text for a missing id.
std::u16string LoadCatalogueText(uint32_t id);

}  // namespace PlxPLC
