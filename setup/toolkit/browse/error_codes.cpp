/*
 * Answers questions about error and warning codes by walking two constant tables from start to
 * end. Four private helpers do the work, with a flag that picks errors or warnings, and the public
 * functions only fix that flag. The loops stop at the record with code 0, so a table without it
 * would be read past its end. The flag works differently per table: sub-codes belong to one kind,
 * while a group marked for errors counts for warnings too.
 */
#include "setup/toolkit/browse/error_codes.h"

#include "setup/toolkit/browse/error_codes_table.h"

namespace {
void ForEachGroup(bool errors, CTaviSystemErrWarnIterator& visitor) {
  // For errors only groups with Errors set are visited; for warnings the second half of the test
  // lets all of them through.
  for (const TErrorGroupRecord* group = kErrorGroupRecords; group->Code != 0; ++group)
    if (group->Errors || !errors) visitor.Visit(group->Code, group->Name);
}

void ForEachSubCode(bool errors, int32_t code, CTaviSystemSubErrWarnIterator& visitor) {
  // Code 0 can serve as the wildcard because no real record has it: it ends the table.
  for (const TErrorSubCodeRecord* record = kErrorSubCodeRecords; record->Code != 0; ++record)
    if (record->Error == errors && (code == 0 || record->Code == code))
      visitor.Visit(record->Code, record->GroupName, record->SubCode, record->Text);
}

const char* GroupName(bool errors, int32_t code) {
  // A warnings-only group gives nullptr when asked for as an error, even though its code is in the
  // table.
  for (const TErrorGroupRecord* group = kErrorGroupRecords; group->Code != 0; ++group)
    if (group->Code == code && (group->Errors || !errors)) return group->Name;
  return nullptr;
}

const char* SubCodeText(bool errors, int32_t code, int32_t subCode) {
  // The kind is part of the key, so one pair of code and sub-code may have separate texts as error
  // and as warning. Code 0 is no wildcard here and finds nothing.
  for (const TErrorSubCodeRecord* record = kErrorSubCodeRecords; record->Code != 0; ++record)
    if (record->Error == errors && record->Code == code && record->SubCode == subCode) return record->Text;
  return nullptr;
}
}  // namespace

void ForEachErrorGroup(CTaviSystemErrWarnIterator& visitor) { ForEachGroup(true, visitor); }
void ForEachWarningGroup(CTaviSystemErrWarnIterator& visitor) { ForEachGroup(false, visitor); }
void ForEachErrorSubCode(int32_t code, CTaviSystemSubErrWarnIterator& visitor) { ForEachSubCode(true, code, visitor); }
void ForEachWarningSubCode(int32_t code, CTaviSystemSubErrWarnIterator& visitor) {
  ForEachSubCode(false, code, visitor);
}
const char* ErrorGroupName(int32_t code) { return GroupName(true, code); }
const char* WarningGroupName(int32_t code) { return GroupName(false, code); }
const char* ErrorSubCodeText(int32_t code, int32_t subCode) { return SubCodeText(true, code, subCode); }
const char* WarningSubCodeText(int32_t code, int32_t subCode) { return SubCodeText(false, code, subCode); }
