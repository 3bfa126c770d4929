#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exception.h"

// The exceptions of the database interface and the raisers that build their
// messages. The error class names the kind of failure, the code the case
// within it; every description is empty.

// Error classes.
inline constexpr int32_t kDBIClassNotImplemented = 1000;
inline constexpr int32_t kDBIClassNotConnected = 1001;
inline constexpr int32_t kDBIClassServerRequired = 1003;
inline constexpr int32_t kDBIClassPingData = 1005;
inline constexpr int32_t kDBIClassSqlError = 1006;
inline constexpr int32_t kDBIClassDataSet = 1007;
inline constexpr int32_t kDBIClassInvalidParameter = 1010;

// Codes and texts of class 1007.
inline constexpr int32_t kDataSetNotOpen = 1;
inline constexpr int32_t kFieldNotFound = 2;
inline constexpr int32_t kRecordIndexOutOfRange = 3;
inline constexpr int32_t kFieldIndexOutOfRange = 4;
inline constexpr int32_t kPositionBookmarkRequired = 5;
inline constexpr int32_t kFieldTypeMismatch = 6;
inline constexpr int32_t kReadFieldsOnlyIndexInvalid = 7;
inline constexpr int32_t kTransferPending = 8;
inline constexpr int32_t kNoTransferPending = 9;
inline constexpr int32_t kInvalidBookmark = 11;

inline constexpr const char* kTextDataSetNotOpen = "DataSet must be open for this operation.";
// "Field " + name [+ "." + field name] + " not found."
inline constexpr const char* kTextRecordIndexOutOfRange = "RecordIndex out of range.";
inline constexpr const char* kTextFieldIndexOutOfRange = "FieldIndex out of range.";
inline constexpr const char* kTextPositionBookmarkRequired = "PositionBookmark required.";
inline constexpr const char* kTextFieldTypeMismatch =
    "Field type does not match access method! (Field type=%s AccessMethod=%s)";
inline constexpr const char* kTextReadFieldsOnlyIndexInvalid = "ReadFieldsOnly: FieldIndex invalid.";
inline constexpr const char* kTextTransferPending = "The record buffer has a pending transfer.";
inline constexpr const char* kTextNoTransferPending = "The record buffer has no pending transfer.";
inline constexpr const char* kTextInvalidBookmark = "Invalid bookmark.";

inline constexpr const char* kTextServerRequired = "Server connection required for this operation.";
inline constexpr const char* kTextRemoteDatabaseRequired = "Remote database required.";
inline constexpr const char* kTextCommandVersionTooOld = "Server command version too old.";

class EDBI : public Zantor::ZantorException {
 public:
  using ZantorException::ZantorException;
};

// Class 1001, code 0: "Connection <alias> [<host or file name>] not connected."
class EDBINotConnected : public EDBI {
 public:
  EDBINotConnected(const std::u16string& alias, const std::u16string& host_or_file)
      : EDBI(u"Connection " + alias + u" [" + host_or_file + u"] not connected.", 0, kDBIClassNotConnected) {}
};

// Errors of an SQL engine or server; not an EDBI.
class EDBISqlError : public Zantor::ZantorException {
 public:
  EDBISqlError(const std::string& message, int32_t code) : ZantorException(message, code, kDBIClassSqlError) {}
};

// Errors of the backup file layer, with that layer's class and code; not an EDBI.
class EDbiFileError : public Zantor::ZantorException {
 public:
  EDbiFileError(const std::string& message, int32_t code, int32_t class_value)
      : ZantorException(message, code, class_value) {}
};

// Class 1000: "Command not implemented: " + name.
[[noreturn]] void RaiseNotImplemented(const std::string& name);
// Class 1003.
[[noreturn]] void RaiseServerConnectionRequired();
// The engine's error record: its text and code, class 1006.
[[noreturn]] void RaiseSqlError(int32_t code, const std::string& text);
// Only for a negative result: "SQL server error: " + the signed decimal value.
void RaiseSqlResult(int32_t hresult);
// Class 1007.
[[noreturn]] void RaiseEDBI(const std::string& message, int32_t code);
// Class 1007, code 2.
[[noreturn]] void RaiseEDBIW(const std::u16string& message);
// Class 1010: "Command '<command>' called with invalid parameter '<parameter>'.".
[[noreturn]] void RaiseInvalidParameter(const char* command, const char* parameter);
// A framework exception, class 0, code 0.
[[noreturn]] void RaiseTooManyBookmarkTables();
