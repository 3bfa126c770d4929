#include "dialogs/plavik/model/catalogue_texts_installer.h"

#include "dialogs/plavik/model/catalogue_text_ids.h"
#include "dialogs/plavik/model/catalogue_text_source.h"
#include "dialogs/plavik/model/trans_plain_info.h"

namespace PlxPLC {

namespace {

template <class T>
void InstallAll(unsigned int key) {
  TPlcTransPlainInfo<T, unsigned int>(key).Apply();
}

void InstallMatchDescription() {
  // The one entry whose description id precedes its display name id.
  const std::u16string name = LoadCatalogueText(kMatchDescriptionNameId);
  const std::u16string description = LoadCatalogueText(kMatchDescriptionTextId);
  TPlavikParameterPlainInfo record{};
  Plavik_Action_GetMatchActionDescriptionInfo(&record);
  record.DisplayNameW = name.c_str();
  record.DescriptionW = description.c_str();
  Plavik_Action_SetMatchActionDescriptionPlainInfo(&record);
}

void InstallEventDescription() {
  const std::u16string name = LoadCatalogueText(kEventDescriptionId);
  const std::u16string description = LoadCatalogueText(kEventDescriptionId + 1);
  TPlavikActionPlainInfo record{};
  Plavik_Action_GetEventDescriptionInfo(&record);
  record.DisplayNameW = name.c_str();
  record.DescriptionW = description.c_str();
  Plavik_Action_SetEventDescriptionPlainInfo(&record);
}

void InstallEventField(uint32_t position) {
  const uint32_t id = EventFieldTextId(position);
  const std::u16string name = LoadCatalogueText(id);
  const std::u16string description = LoadCatalogueText(id + 1);
  TPlavikParameterPlainInfo record{};
  Plavik_Action_GetEventFieldInfo(&record, static_cast<int32_t>(position));
  record.DisplayNameW = name.c_str();
  record.DescriptionW = description.c_str();
  Plavik_Action_SetEventFieldPlainInfo(&record, static_cast<int32_t>(position));
}

}  // namespace

void InstallCatalogueTexts() {
  // The switch value of a pass, 0 native and 1 localised, picks the display
  // name slot that its set calls fill; the action library hands out the slot
  // of the value set last.
  Plavik_Action_SetNativeTranslation(UseLocalisedTexts() ? 1 : 0);
  InstallAll<TPlavikActionClassPlainInfo>(0);
  InstallAll<TPlavikEnumPlainInfo>(0);
  {
    const TPlcTransPlainInfo<TPlavikActionPlainInfo, unsigned int> actions(0);
    actions.Apply();
    for (unsigned i = 0; i < actions.Count; ++i) {
      InstallAll<TPlavikParameterPlainInfo>(static_cast<unsigned int>(actions.Records[i].ActionCode));
    }
  }
  InstallAll<TPlavikParameterPlainInfo>(0);
  InstallMatchDescription();
  InstallEventDescription();
  // Always all 20 positions: one the action library lacks changes nothing.
  for (uint32_t position = 0; position < kEventFieldCount; ++position) InstallEventField(position);
}

void RunCatalogueTextsInstaller() {
  SetUseLocalisedTexts(false);
  InstallCatalogueTexts();
  SetUseLocalisedTexts(true);
  InstallCatalogueTexts();
}

}  // namespace PlxPLC
