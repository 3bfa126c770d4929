// The editor of one time range option copy that the options dialog opens on a
// double click: the time range option item dialog sets it while it lives.
#pragma once

#include <functional>

struct CTimeRangeOptionItem;

// Edits the copy modally; true on OK. None: the double click does nothing.
using TOptionItemEditor = std::function<bool(CTimeRangeOptionItem&)>;
void SetOptionItemEditor(TOptionItemEditor editor);
const TOptionItemEditor& OptionItemEditor();
