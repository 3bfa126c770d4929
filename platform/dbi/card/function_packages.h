#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "platform/dbi/card/fpc_api.h"

// The firmware packages of one folder, for the recorder card code: built once
// on construction, then asked for the deciphered image of a package number.

namespace Plx {

class FunctionPackages : public Zantor::ReferenceBaseClass<> {
 public:
  // A folder not starting with "/" is taken relative to the running program's
  // folder (null: that folder itself). Never fails: when building fails the
  // object holds no package set.
  explicit FunctionPackages(const char* folder);

  // The image of the package number as a new buffer, the chosen "Package ID"
  // in id; none when the image cannot be had. An unknown number, or no
  // package set, empties id.
  Zantor::Buffer::PtrType GetFirmware(int32_t package_number, std::string& id) const;

  const std::string& Folder() const { return folder_; }
  // Empty when building failed.
  const std::shared_ptr<FPC::FpcApi>& Api() const { return api_; }
  // The set's last error text, or the failure that left no set.
  std::string LastErrorText() const;

 protected:
  ~FunctionPackages() override = default;

 private:
  std::string folder_;
  std::shared_ptr<FPC::FpcApi> api_;
  std::string build_error_;
};

// The running program's folder with a trailing "/": at most 1023 characters
// of path, else SystemException "GetModuleFileNameA".
std::string ProgramFolder();

}  // namespace Plx
