#pragma once

#include "platform/dbi/include/PlxDBI.h"

// The media task record of the exports that move one: permanent recording
// and live stream entries, and event recording channels. Its layout, with
// the size and offset checks, is TPlxMediaTask of PlxDBI.h (48 bytes: the
// default task, the activity task, 8 unused bytes, the privacy zones mode
// and the media task mode); its stored form under "Params" is the setup
// object's (CPlxCommonRegistry::WriteMediaTask and ReadMediaTask).
//
// A caller's record is taken and filled whole, field by field through the
// struct; the unused bytes of a record read from the tree are zero.

// The caller's record a Set writes from. A null record raises the
// invalid-parameter error as a null id does (EDBI 1010 "Command '<export>'
// called with invalid parameter 'media task'.").
const TPlxMediaTask& MediaTaskArgument(const TPlxMediaTask* record, const char* export_name);

// The caller's record a Get fills; null raises as above.
TPlxMediaTask& MediaTaskOutput(TPlxMediaTask* record, const char* export_name);

// The record answered for the defaults id (DefaultSettingsGuid): both tasks
// audio -1, video 170, frame distance 80, flags 0; media task mode 1.
TPlxMediaTask DefaultMediaTaskRecord();
