// The catalogue of system error and warning codes: code groups with their
// names, and sub-codes with their texts, visited in catalogue order.
#pragma once

#include <cstdint>

class CTaviSystemErrWarnIterator {
 public:
  virtual ~CTaviSystemErrWarnIterator() = default;
  virtual void Visit(int32_t code, const char* groupName) = 0;
};

class CTaviSystemSubErrWarnIterator {
 public:
  virtual ~CTaviSystemSubErrWarnIterator() = default;
  virtual void Visit(int32_t code, const char* groupName, int32_t subCode, const char* text) = 0;
};

void ForEachErrorGroup(CTaviSystemErrWarnIterator& visitor);
void ForEachWarningGroup(CTaviSystemErrWarnIterator& visitor);
// The records of the kind whose code is the given one; code 0 visits all.
void ForEachErrorSubCode(int32_t code, CTaviSystemSubErrWarnIterator& visitor);
void ForEachWarningSubCode(int32_t code, CTaviSystemSubErrWarnIterator& visitor);
// None (nullptr) for a code or pair the catalogue lacks.
const char* ErrorGroupName(int32_t code);
const char* WarningGroupName(int32_t code);
const char* ErrorSubCodeText(int32_t code, int32_t subCode);
const char* WarningSubCodeText(int32_t code, int32_t subCode);
