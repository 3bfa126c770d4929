/*
 * Picks the foreign catalogue for a base or type id, with one slot per product and an empty
 * catalogue behind each. A slot pointer is never null: Install points it at the caller's object
 * and Remove points it back at the empty one.
 */
#include "setup/actioneditor/foreign_catalogues.h"

#include <stdexcept>

#include "setup/actioneditor/action_type_lookups.h"

TForeignCatalogues::TForeignCatalogues()
    : m_emptyMirrane(kMirraneActionBase),
      m_emptyPlavik(kPlavikActionBase),
      m_mirrane(&m_emptyMirrane),
      m_plavik(&m_emptyPlavik) {}

IForeignActionCatalogue* TForeignCatalogues::OfTypeId(int32_t id) const {
  // The higher base goes first, since 8200 would pass the Mirrane test too; 8191 is still
  // Mirrane's.
  if (id >= kPlavikActionBase) return m_plavik;
  if (id >= kMirraneActionBase) return m_mirrane;
  return nullptr;
}

void TForeignCatalogues::Install(IForeignActionCatalogue& catalogue) {
  const int32_t base = catalogue.Base();
  if (base == kMirraneActionBase) {
    m_mirrane = &catalogue;
  } else if (base == kPlavikActionBase) {
    m_plavik = &catalogue;
  } else {
    throw std::invalid_argument("no foreign action catalogue has the base " + std::to_string(base));
  }
}

void TForeignCatalogues::Remove(int32_t base) {
  if (base == kMirraneActionBase) m_mirrane = &m_emptyMirrane;
  if (base == kPlavikActionBase) m_plavik = &m_emptyPlavik;
}

TForeignCatalogues& ForeignCatalogues() {
  static TForeignCatalogues catalogues;
  return catalogues;
}
