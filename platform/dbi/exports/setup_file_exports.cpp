// The registry exports of setup files, clones, marks, XML and resource
// deletion.
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/exports/export_arguments.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/setup/exports_nodes.h"
#include "platform/dbi/registry/setup/setup_file_stream.h"

namespace {

using SetupPointer = Zantor::ReferencePointer<CPlxClientSetup>;

constexpr int32_t kMagicPlxr = 0x52584C50;        // "PLXR"
constexpr int32_t kTagSetup = 0x55544553;         // "SETU"
constexpr int32_t kTagExtendedSetup = 0x54455358;  // "XSET"

// The file name as the file system takes it: the A forms are in the system
// code page, the W forms UTF-16; null is the empty name.
std::string FilePath(const char* path) { return Zantor::WideToUtf8(Zantor::AnsiToWide(CallerText(path, -1))); }
std::string FilePath(const char16_t* path) { return Zantor::WideToUtf8(CallerText(path, -1)); }

// The file is opened before the handle is looked up; only "PLXR" is loaded.
template <class Text>
bool LoadFile(const char* export_name, uint32_t handle, const Text* path, int32_t* content_tag, bool mark_modified) {
  return ExportGuard(export_name, [&] {
    CSetupFileInStream stream(FilePath(path));
    const SetupPointer setup = FindRegistry(handle);
    if (stream.Magic() != kMagicPlxr) return;
    int32_t tag = 0;
    setup->LoadFromSetupStream(stream, tag, mark_modified);
    if (content_tag != nullptr) *content_tag = tag;
  });
}

template <class Text>
bool LoadAndConvertFile(const char* export_name, uint32_t handle, const Text* path, int32_t* content_tag,
                        bool* converted, bool mark_modified, uint32_t reference) {
  return ExportGuard(export_name, [&] {
    CSetupFileInStream stream(FilePath(path));
    const SetupPointer setup = FindRegistry(handle);
    const SetupPointer reference_setup = reference != 0 ? FindRegistry(reference) : SetupPointer();
    int32_t tag = 0;
    setup->LoadFromSetupStream(stream, tag, mark_modified);
    if (content_tag != nullptr) *content_tag = tag;
    const bool convert = tag == kTagSetup || tag == kTagExtendedSetup;
    const bool result = convert && setup->CarryOverHardwareIOIds(reference_setup.Get());
    if (converted != nullptr) *converted = result;
  });
}

// The handle is looked up before the file is created, so a call with an
// unknown handle never truncates an existing file.
template <class Text>
bool SaveFile(const char* export_name, uint32_t handle, const Text* path, int32_t content_tag) {
  return ExportGuard(export_name, [&] {
    const std::string name = FilePath(path);
    FindRegistry(handle)->SaveToFile(name, content_tag);
  });
}

bool Clone(const char* export_name, uint32_t source, uint32_t target, const std::string& path) {
  return ExportGuard(export_name, [&] {
    const SetupPointer target_setup = FindRegistry(target);
    const SetupPointer source_setup = FindRegistry(source);
    const auto guard = target_setup->LockSetup();
    source_setup->CloneTo(target_setup.Get(), path.c_str());
  });
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxRegistry_LoadFileA(uint32_t handle, const char* path, int32_t* content_tag, bool mark_modified) {
  return LoadFile("PlxRegistry_LoadFileA", handle, path, content_tag, mark_modified);
}

PLXDBI_API bool PlxRegistry_LoadFileW(uint32_t handle, const char16_t* path, int32_t* content_tag,
                                      bool mark_modified) {
  return LoadFile("PlxRegistry_LoadFileW", handle, path, content_tag, mark_modified);
}

PLXDBI_API bool PlxRegistry_LoadCustomFile(uint32_t handle, const char16_t* path, int32_t* magic,
                                           int32_t* content_tag, bool mark_modified) {
  return ExportGuard("PlxRegistry_LoadCustomFile", [&] {
    CSetupFileInStream stream(FilePath(path));
    const SetupPointer setup = FindRegistry(handle);
    if (magic != nullptr) *magic = stream.Magic();
    int32_t tag = 0;
    setup->LoadFromSetupStream(stream, tag, mark_modified);
    if (content_tag != nullptr) *content_tag = tag;
  });
}

PLXDBI_API bool PlxRegistry_LoadSpecificFile(uint32_t handle, const char16_t* path, int32_t magic,
                                             int32_t content_tag, bool* loaded, bool mark_modified) {
  if (loaded != nullptr) *loaded = false;
  return ExportGuard("PlxRegistry_LoadSpecificFile", [&] {
    const std::string name = FilePath(path);
    int32_t file_magic = 0;
    int32_t file_tag = 0;
    {
      const CSetupFileInStream stream(name);
      file_magic = stream.Magic();
      file_tag = stream.ContentTag();
    }
    const SetupPointer setup = FindRegistry(handle);
    if (file_magic != magic || file_tag != content_tag) return;
    int32_t tag = 0;
    setup->LoadFromFile(name, tag, mark_modified);
    if (loaded != nullptr) *loaded = true;
  });
}

PLXDBI_API bool PlxRegistry_LoadAndConvertFileA(uint32_t handle, const char* path, int32_t* content_tag,
                                                bool* converted, bool mark_modified, uint32_t reference) {
  return LoadAndConvertFile("PlxRegistry_LoadAndConvertFileA", handle, path, content_tag, converted, mark_modified,
                            reference);
}

PLXDBI_API bool PlxRegistry_LoadAndConvertFileW(uint32_t handle, const char16_t* path, int32_t* content_tag,
                                                bool* converted, bool mark_modified, uint32_t reference) {
  return LoadAndConvertFile("PlxRegistry_LoadAndConvertFileW", handle, path, content_tag, converted, mark_modified,
                            reference);
}

PLXDBI_API bool PlxRegistry_SaveFileA(uint32_t handle, const char* path, int32_t content_tag) {
  return SaveFile("PlxRegistry_SaveFileA", handle, path, content_tag);
}

PLXDBI_API bool PlxRegistry_SaveFileW(uint32_t handle, const char16_t* path, int32_t content_tag) {
  return SaveFile("PlxRegistry_SaveFileW", handle, path, content_tag);
}

PLXDBI_API bool PlxRegistry_Clone(uint32_t source, uint32_t target) {
  return Clone("PlxRegistry_Clone", source, target, "");
}

PLXDBI_API bool PlxRegistry_CloneByPath(uint32_t source, uint32_t target, const char16_t* path) {
  return Clone("PlxRegistry_CloneByPath", source, target, Zantor::WideToUtf8(CallerText(path, -1)));
}

PLXDBI_API bool PlxRegistry_ResetModified(uint32_t handle, const char* path) {
  return ExportGuard("PlxRegistry_ResetModified", [&] {
    const std::string node_path(CallerText(path, -1));
    FindRegistry(handle)->GetNode(node_path.c_str(), false, true)->ClearModified();
  });
}

PLXDBI_API bool PlxRegistry_CreateFromMrvXML(uint32_t handle, const char* text) {
  return ExportGuard("PlxRegistry_CreateFromMrvXML", [&] {
    const std::string xml(CallerText(text, -1));
    FindRegistry(handle)->CreateFromMrvXML(xml);
  });
}

PLXDBI_API bool PlxRegistry_DeleteResource(uint32_t handle, const uint8_t* id, int32_t* result) {
  return ExportGuard("PlxRegistry_DeleteResource", [&](const ExportCall& call) {
    const SetupPointer setup = FindRegistry(handle);
    RequireDestination(call, id != nullptr && result != nullptr);
    Zantor::Guid guid;
    std::memcpy(&guid, id, sizeof guid);
    *result = setup->DeleteResource(guid);
  });
}

PLXDBI_API bool PlxRegistry_ScanRemoteDevices(uint32_t handle) {
  return ExportGuard("PlxRegistry_ScanRemoteDevices", [&] { FindRegistry(handle); });
}

PLXDBI_API bool PlxRegistry_GetPixovaneList(uint32_t handle) {
  return ExportGuard("PlxRegistry_GetPixovaneList", [&] { FindRegistry(handle); });
}

}  // extern "C"
