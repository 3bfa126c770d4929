#pragma once

#include <string>

#include "platform/dbi/sql/record_buffer.h"

// A row as one TAB-separated line, for tests and the probe: "\N" for NULL,
// integers in decimal, doubles with 17 digits, times as milliseconds "/" bias,
// vectors "[a,b]", blobs "position:length:key", texts in UTF-8 with TAB, line
// feed and backslash escaped.
std::string BackupRowText(const Zantor::Sql::CTableRecordBuffer& row);
