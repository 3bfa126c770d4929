// The package set of a folder, resolved against the program's folder.
#include "platform/dbi/card/function_packages.h"

#include <unistd.h>

#include <exception>
#include <utility>

#include "compat/win_error.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"

namespace Plx {

namespace {

constexpr size_t kMaxProgramPath = 1024;  // with the terminating zero

std::string ResolveFolder(const char* folder) {
  const std::string text = folder == nullptr ? std::string() : std::string(folder);
  if (!text.empty() && text.front() == '/') return text;
  return ProgramFolder() + text;
}

}  // namespace

std::string ProgramFolder() {
  char path[kMaxProgramPath];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0) Zantor::ThrowLastSystemError("GetModuleFileNameA");
  if (static_cast<size_t>(length) >= sizeof path) {
    Zantor::ThrowSystemError(compat::kErrorInsufficientBuffer, "GetModuleFileNameA");
  }
  std::string folder(path, static_cast<size_t>(length));
  folder.erase(folder.rfind('/') + 1);
  return folder;
}

FunctionPackages::FunctionPackages(const char* folder) {
  try {
    folder_ = ResolveFolder(folder);
    auto api = std::make_shared<FPC::FpcApi>(folder_);
    api->Reload();
    api_ = std::move(api);
  } catch (const std::exception& e) {
    build_error_ = e.what();
  }
}

Zantor::Buffer::PtrType FunctionPackages::GetFirmware(int32_t package_number, std::string& id) const {
  if (!api_ || !api_->FindPackageId(package_number, id)) {
    id.clear();
    return nullptr;
  }
  int32_t number = -1;
  std::string image;
  if (!api_->GetDspFirmware(id, number, image)) return nullptr;
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(image.size()));
  buffer->Append(image.data(), image.size());
  return buffer;
}

std::string FunctionPackages::LastErrorText() const {
  return api_ ? api_->LastErrorText() : build_error_;
}

}  // namespace Plx
