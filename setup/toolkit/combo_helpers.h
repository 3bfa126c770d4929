// The combo boxes of the serial port parameters. Each item's object is its
// value. Every helper takes the combo box or none.
#pragma once

#include <cstdint>

#include "dialogs/common/basic_controls.h"

// Selects the item of the value; without one, the first item (if any).
void SelectItemByValue(TComboBoxState* combo, int64_t value);
// The value of the selected item; 0 without a combo or a selection.
int64_t GetSelectedValue(const TComboBoxState* combo);
// Clear and fill; a value other than 0 is selected.
void FillHandshakeCombo(TComboBoxState* combo, int64_t value);  // None 0, Software 1, Hardware 2, Both 4
void FillDataBitsCombo(TComboBoxState* combo, int64_t value);   // "5" to "8"
void FillParityCombo(TComboBoxState* combo, int64_t value);     // None 0, Odd 1, Even 2, Mark 3, Space 4
void FillStopBitsCombo(TComboBoxState* combo, int64_t value);   // "1" 0, "1.5" 1, "2" 2
// The full list 110 to 256000 or the short one 300 to 115200; a rate other than 0 is selected.
void FillBaudCombo(TComboBoxState* combo, bool shortList, int rate);
// Selects the rate's item; for a rate the list lacks, no item and the rate as text.
void SelectBaud(TComboBoxState* combo, int rate);
// The text as a decimal number; 110 for a text that is none, or without a combo.
int GetBaud(const TComboBoxState* combo);
// Whether the text is a decimal number from 110 to 256000.
bool IsBaudValid(const TComboBoxState* combo);
