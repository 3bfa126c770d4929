#include "dialogs/plavik/model/catalogue_text_source.h"

namespace PlxPLC {

namespace {

bool use_localised_texts = true;
std::unique_ptr<const ICatalogueTextSource> localised_texts;

}  // namespace

std::u16string TModuleCatalogueTexts::Text(uint32_t id) const { return std::u16string(LookUpString(table_, id)); }

const ICatalogueTextSource& NativeCatalogueTexts() {
  static const TModuleCatalogueTexts texts(reinterpret_cast<const void*>(&NativeCatalogueTexts));
  return texts;
}

const ICatalogueTextSource& LocalisedCatalogueTexts() {
  return localised_texts ? *localised_texts : NativeCatalogueTexts();
}

void SetLocalisedCatalogueTexts(std::unique_ptr<const ICatalogueTextSource> source) {
  localised_texts = std::move(source);
}

bool UseLocalisedTexts() { return use_localised_texts; }

void SetUseLocalisedTexts(bool localised) { use_localised_texts = localised; }

std::u16string LoadCatalogueText(uint32_t id) {
  std::u16string text = (use_localised_texts ? LocalisedCatalogueTexts() : NativeCatalogueTexts()).Text(id);
  if (text.size() > kCatalogueTextLimit) text.resize(kCatalogueTextLimit);
  return text;
}

}  // namespace PlxPLC
