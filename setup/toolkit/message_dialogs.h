// The setup program's message boxes: the button sets, the message dialog with
// text and detail, the dialogs by string id and the removal question.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/dialog_services.h"

inline constexpr TMessageButtons ButtonsOK = ButtonOk;
inline constexpr TMessageButtons ButtonsYesNo = ButtonYes | ButtonNo;
inline constexpr TMessageButtons ButtonsYesNoCancel = ButtonYes | ButtonNo | ButtonCancel;
inline constexpr TMessageButtons ButtonsYesNoCancelAll = ButtonYes | ButtonNo | ButtonCancel | ButtonNoToAll | ButtonYesToAll;

// Shows text, then an empty line and the detail unless the detail is empty or
// "0"; with a default result, its button is the only default and focused one.
// Answers the modal result.
int ShowMessageDialog(TMessageType type, const std::string& caption, const std::string& text, const std::string& detail,
                      TMessageButtons buttons, int defaultResult);
// The texts by id: id 0 is the empty text, but caption id 0 gives 10950 "TaviSet".
int MessageDialogById(TMessageType type, uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons,
                      int defaultResult);
int ErrorDialogById(uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons, int defaultResult);
int ConfirmDialogById(uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons, int defaultResult);
int InfoDialogById(uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons, int defaultResult);
int WarningDialogById(uint32_t captionId, uint32_t textId, uint32_t detailId, TMessageButtons buttons, int defaultResult);
// "Are you sure you want to remove <name>?" captioned "TaviSet", with Yes and
// No, or with Cancel, No to all and Yes to all too when several are asked;
// default Yes.
int ConfirmRemove(const std::string& name, bool several);
