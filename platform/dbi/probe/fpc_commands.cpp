// Commands of the firmware package files: the merged set of a folder and the
// image of a package number.
#include <cstdio>
#include <iostream>
#include <string>

#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "framework/probe/probe.h"
#include "platform/dbi/card/function_packages.h"

namespace zantor_probe {

namespace {

using Zantor::TPlxRegNode;

Zantor::ReferencePointer<Plx::FunctionPackages> Build(const std::string& folder) {
  Zantor::ReferencePointer<Plx::FunctionPackages> packages(new Plx::FunctionPackages(folder.c_str()));
  std::cout << "folder " << packages->Folder() << "\n";
  return packages;
}

std::string Text(const TPlxRegNode* node, const char* name) {
  std::string text;
  if (node != nullptr && node->FindValue(name) != nullptr) node->ReadString(name, text);
  return text;
}

std::string Hex4(uint32_t number) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", number & 0xFFFF);
  return text;
}

// fpc-list <folder>: "folder" with the resolved folder; then "packages" with
// the merged count, per package number "package" with its chosen ID, revision,
// date, name and version (tab-separated), per device part kind "firmware"
// with its version; or "no package set". Last "error" and the last error text.
void FpcList(const Args& args) {
  NeedArgs(args, 1);
  const auto packages = Build(args[0]);
  const auto& api = packages->Api();
  if (!api) {
    std::cout << "no package set\n";
  } else {
    std::cout << "packages " << FPC::PackageCount(api->Tree()) << "\n";
    for (const auto& [number, id] : api->PackagesByNumber()) {
      Zantor::Guid guid;
      Zantor::StrToGuid(id.c_str(), guid);
      const FPC::PackageDate date = FPC::ReadPackageDate(id);
      char when[48];
      std::snprintf(when, sizeof when, "%04d-%02d-%02d", date.year, date.month, date.day);
      const TPlxRegNode* node = api->FindPackage(id);
      std::cout << "package " << Hex4(number) << " " << id << "\trevision " << guid.data3 << "\tdate " << when
                << "\tname " << Text(node, "Package Name") << "\tversion " << Text(node, "Version") << "\n";
    }
    if (const TPlxRegNode* firmware = api->Tree().GetNode("/Firmware")) {
      for (int32_t i = 0; i < firmware->SubNodeCount(); ++i) {
        const TPlxRegNode* kind = firmware->SubNode(i);
        std::cout << "firmware " << kind->Name() << "\t" << Text(kind, "Version") << "\n";
      }
    }
  }
  std::cout << "error " << packages->LastErrorText() << "\n";
}

// fpc-get <folder> <package number>: "id" with the chosen ID when the number
// is known, then "image" with the deciphered image in hexadecimal, or "none"
// and "error" with the last error text (exit code 3).
void FpcGet(const Args& args) {
  NeedArgs(args, 2);
  const auto packages = Build(args[0]);
  std::string id = "unchanged";
  const Zantor::Buffer::PtrType image = packages->GetFirmware(static_cast<int32_t>(ToInt(args[1])), id);
  if (!id.empty()) std::cout << "id " << id << "\n";
  if (image) {
    std::cout << "image " << ToHex(static_cast<const uint8_t*>(image->Data()), image->DataSize()) << "\n";
    return;
  }
  std::cout << "none\nerror " << packages->LastErrorText() << "\n";
  throw ExitCode(3);
}

const Command kCommands[] = {
    {"fpc-list", "<folder>", FpcList},
    {"fpc-get", "<folder> <package number>", FpcGet},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
