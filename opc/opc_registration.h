#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "compat/com/com.h"
#include "framework/base/exception.h"

// What the library writes to and removes from HKEY_CLASSES_ROOT so that OPC
// clients find the server, the switch of the application between service
// and console activation, and the library's apartment guard.

namespace opc {

struct TOPCApplicationRecord {
  GUID AppId;
  std::string ExeName;
  std::u16string AppDescription;
  std::string ServiceName;
  std::optional<std::string> ServiceParameter;
  std::string CommandLine;
};

struct TOPCClassRecord {
  CLSID ClassId;
  std::string ProgId;
  std::string ProgIdVersion;
  std::u16string ClassDescription;
};

struct TOPCVendorRecord {
  std::u16string VendorName;
  bool ImplementsDA10;
  bool ImplementsDA20;
  bool ImplementsDA30;
};

inline constexpr GUID kOPCApplicationId = {
    0x5A3D91C2, 0x7E48, 0x4B06, {0x9F, 0x21, 0xC8, 0x4D, 0x2E, 0x6B, 0x7A, 0x13}};

// The built-in records.
TOPCApplicationRecord BuiltInApplicationRecord();
TOPCClassRecord BuiltInClassRecord();
TOPCVendorRecord BuiltInVendorRecord();

void RegisterOPCApplication(const TOPCApplicationRecord& app, const TOPCClassRecord& cls,
                            const TOPCVendorRecord& vendor);
void UnregisterOPCApplication(const TOPCApplicationRecord& app, const TOPCClassRecord& cls,
                              const TOPCVendorRecord& vendor);
void SetConsoleActivation(const GUID& app_id);
void SetServiceActivation(const GUID& app_id);

}  // namespace opc

namespace Zantor {

// Enters the multithreaded apartment when made, leaves it when destroyed
// (only when entering succeeded).
class InitializeCom {
 public:
  class ComInitializationException : public ZantorException {
   public:
    using ZantorException::ZantorException;
  };

  InitializeCom();
  ~InitializeCom();
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

}  // namespace Zantor
