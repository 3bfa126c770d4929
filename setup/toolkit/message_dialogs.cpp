#include "setup/toolkit/message_dialogs.h"

#include "dialogs/common/form_types.h"
#include "dialogs/common/string_table.h"
#include "setup/toolkit/taviset_string.h"

int ShowMessageDialog(TMessageType type, const std::string& caption, const std::string& text, const std::string& detail,
                      TMessageButtons buttons, int defaultResult) {
  std::string shown = text;
  if (!detail.empty() && detail != "0") shown += "\n\n" + detail;
  return DialogServices().MessageDialog({type, caption, shown, buttons, defaultResult});
}

int MessageDialogById(TMessageType type, uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons,
                      int defaultResult) {
  auto text = [](uint32_t id) { return id == 0 ? std::string() : TaviSetString(id); };
  return ShowMessageDialog(type, TaviSetString(captionId == 0 ? TaviSetText::Caption : captionId), text(textId),
                           text(detailId), buttons, defaultResult);
}

int ErrorDialogById(uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons, int defaultResult) {
  return MessageDialogById(TMessageType::Error, captionId, textId, detailId, buttons, defaultResult);
}

int ConfirmDialogById(uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons, int defaultResult) {
  return MessageDialogById(TMessageType::Confirmation, captionId, textId, detailId, buttons, defaultResult);
}

int InfoDialogById(uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons, int defaultResult) {
  return MessageDialogById(TMessageType::Information, captionId, textId, detailId, buttons, defaultResult);
}

int WarningDialogById(uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons, int defaultResult) {
  return MessageDialogById(TMessageType::Warning, captionId, textId, detailId, buttons, defaultResult);
}

int ConfirmRemove(const std::string& name, bool several) {
  return ShowMessageDialog(TMessageType::Confirmation, TaviSetString(TaviSetText::Caption),
                           FormatText(TaviSetString(TaviSetText::ConfirmRemoval), {name}), "0",
                           several ? ButtonsYesNoCancelAll : ButtonsYesNo, ModalResult::Yes);
}
