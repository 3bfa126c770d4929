#include "dialogs/mirrane/texts/catalogue_texts.h"

#include "dialogs/common/resource_language.h"
#include "dialogs/common/string_table.h"
#include "dialogs/mirrane/texts/trans_plain_info.h"
#include "framework/base/module.h"

namespace MrvPLC {
namespace {

// The pass in progress on this thread: its texts come from the module in force.
thread_local bool t_translatedPass = false;

class TPass {
 public:
  explicit TPass(bool translated) : former_(t_translatedPass) { t_translatedPass = translated; }
  ~TPass() { t_translatedPass = former_; }
  TPass(const TPass&) = delete;
  TPass& operator=(const TPass&) = delete;

 private:
  bool former_;
};

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }

// Loads the two texts and points the record filled by MrvActions at them.
void PointAtTexts(TMrvParameterPlainInfo& record, std::u16string& display, std::u16string& description,
                  TCatalogueTextLoader load, uint32_t displayId, uint32_t descriptionId) {
  display = load(displayId);
  description = load(descriptionId);
  record.DisplayNameW = display.c_str();
  record.DescriptionW = description.c_str();
}

}  // namespace

std::u16string LoadCatalogueText(uint32_t id) {
  const Zantor::ModuleHandle self = Zantor::GetCurrentModuleHandle();
  std::u16string text = t_translatedPass ? Zantor::LoadResourceString(self, id) : LoadStringW(self, id);
  if (text.size() > kMaxCatalogueTextLength) {
    size_t length = kMaxCatalogueTextLength;
    if (IsHighSurrogate(text[length - 1])) --length;
    text.resize(length);
  }
  return text;
}

void InstallCatalogueTextPass(bool translated, TCatalogueTextLoader load) {
  const TPass pass(translated);
  MrvAct_SetNativeTranslation(translated);
  {
    const TPlcTransClassInfo classes(0, load);
    classes.Install();
  }
  {
    const TPlcTransEnumInfo values(MRVPARAM_ALL_TYPES, load);
    values.Install();
  }
  const TPlcTransActionInfo actions(0, load);
  actions.Install();
  for (const TMrvActionPlainInfo& action : actions.Records()) {
    const TPlcTransParameterInfo parameters(action.ActionCode, load);
    parameters.Install();
  }

  std::u16string display, description;
  TMrvParameterPlainInfo comment{};
  MrvAct_GetMatchActionDescriptionInfo(&comment);
  PointAtTexts(comment, display, description, load, kCommentTextId, kCommentDescriptionTextId);
  MrvAct_SetMatchActionDescriptionPlainInfo(&comment);

  TMrvParameterPlainInfo event{};
  MrvAct_GetEventDescriptionInfo(&event);
  PointAtTexts(event, display, description, load, kEventDescriptionTextId, kEventDescriptionTextId + 1);
  MrvAct_SetEventDescriptionPlainInfo(&event);

  for (int32_t i = 0; i < event.EventFieldCount && i < kEventFieldTexts; ++i) {
    TMrvParameterPlainInfo field{};
    MrvAct_GetEventFieldInfo(&field, i);
    const uint32_t id = kFirstEventFieldTextId + 2 * static_cast<uint32_t>(i);
    PointAtTexts(field, display, description, load, id, id + 1);
    MrvAct_SetEventFieldPlainInfo(&field, i);
  }
}

void InstallCatalogueTexts() {
  InstallCatalogueTextPass(false);
  InstallCatalogueTextPass(true);
}

}  // namespace MrvPLC
