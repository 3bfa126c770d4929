// The recorder card exports: card formatting with its three firmware sources,
// the firmware ID of an image, and the card files behind PlxCorvaneFile_
// handles. Card results travel in out values; raised card errors fail the export.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/card/corvane_file.h"
#include "platform/dbi/card/corvane_firmware.h"
#include "platform/dbi/card/corvane_format.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/card_format.h"

namespace {

using CorvaneCard::FirmwareImage;
using CorvaneCard::TCorvaneFile;
using CardPointer = Zantor::ReferencePointer<TCorvaneFile>;

constexpr int32_t kHighestOpenMode = 3;

CardPointer FindCard(uint32_t handle) { return CardFileHandles().FindAs<TCorvaneFile>(handle); }

std::u16string CallerPath(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The formatter's code for the checked image; a failed check raised before.
void Format(const char16_t* drive, int64_t data_size, const FirmwareImage& firmware, const uint8_t* task,
            const uint8_t* settings, const uint8_t* identifiers, int32_t& result) {
  const std::u16string volume = CallerPath(drive);
  const uint8_t* image = firmware.image.empty() ? nullptr : firmware.image.data();
  result = int32_t(CorvaneCard::FormatSDCardForCorvane(volume.c_str(), image, data_size,
                                                       uint32_t(firmware.image.size()), firmware.id, task, settings,
                                                       identifiers));
}

FirmwareImage CheckedImage(const void* image, uint32_t size) {
  FirmwareImage firmware;
  CorvaneCard::UpdateCorvaneFirmware(static_cast<const uint8_t*>(image), size, firmware.id);
  if (image != nullptr && size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(image);
    firmware.image.assign(bytes, bytes + size);
  }
  return firmware;
}

// A read of the card: its answer goes to the out bool, false until it is known.
template <class Read>
void CardRead(uint32_t handle, bool* result, const ExportCall& call, Read read) {
  bool& answer = RequiredOut(result, "Result", call);
  answer = false;
  const CardPointer card = FindCard(handle);
  answer = read(*card);
}

// The exports that read one fixed block of the card.
bool ReadCardBlock(const char* export_name, uint32_t handle, uint8_t* out, const char* parameter, bool* result,
                   bool (TCorvaneFile::*read)(uint8_t*)) {
  return ExportGuard(export_name, [&](const ExportCall& call) {
    uint8_t& block = RequiredOut(out, parameter, call);
    CardRead(handle, result, call, [&](TCorvaneFile& card) { return (card.*read)(&block); });
  });
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxDBI_FormatSDCardForCorvane(const char16_t* drive, int64_t dataSize, uint32_t functionNumber,
                                              const char16_t* packageFile, const uint8_t* streamTask,
                                              const uint8_t* streamSettings, const uint8_t* cardIdentifiers,
                                              int32_t* result) {
  return ExportGuard("PlxDBI_FormatSDCardForCorvane", [&](const ExportCall& call) {
    int32_t& code = RequiredOut(result, "Result", call);
    const FirmwareImage firmware = CorvaneCard::ReadFirmwareFromFPC(CallerPath(packageFile), int32_t(functionNumber));
    Format(drive, dataSize, firmware, streamTask, streamSettings, cardIdentifiers, code);
  });
}

PLXDBI_API bool PlxDBI_FormatSDCardForCorvane2(const char16_t* drive, int64_t dataSize, const char16_t* loaderFile,
                                               const uint8_t* streamTask, const uint8_t* streamSettings,
                                               const uint8_t* cardIdentifiers, int32_t* result) {
  return ExportGuard("PlxDBI_FormatSDCardForCorvane2", [&](const ExportCall& call) {
    int32_t& code = RequiredOut(result, "Result", call);
    const FirmwareImage firmware = CorvaneCard::ReadFirmwareFromLDR(CallerPath(loaderFile));
    Format(drive, dataSize, firmware, streamTask, streamSettings, cardIdentifiers, code);
  });
}

PLXDBI_API bool PlxDBI_FormatSDCardForCorvane3(const char16_t* drive, int64_t dataSize, const void* image,
                                               uint32_t imageSize, const uint8_t* streamTask,
                                               const uint8_t* streamSettings, const uint8_t* cardIdentifiers,
                                               int32_t* result) {
  return ExportGuard("PlxDBI_FormatSDCardForCorvane3", [&](const ExportCall& call) {
    int32_t& code = RequiredOut(result, "Result", call);
    Format(drive, dataSize, CheckedImage(image, imageSize), streamTask, streamSettings, cardIdentifiers, code);
  });
}

PLXDBI_API bool PlxDBI_GetCorvaneFirmwareID(uint8_t* firmwareId, const void* image, uint32_t imageSize) {
  return ExportGuard("PlxDBI_GetCorvaneFirmwareID", [&](const ExportCall& call) {
    uint8_t* out = &RequiredOut(firmwareId, "FirmwareID", call);
    uint8_t found[PLXDBI_CORVANE_FIRMWARE_ID_SIZE] = {};
    // The identifier found in the image, also in a stream without its final block.
    if (image == nullptr || imageSize == 0 ||
        !CorvaneCard::ScanFirmwareId(static_cast<const uint8_t*>(image), imageSize, found, nullptr)) {
      std::memset(found, 0, sizeof found);
    }
    std::memcpy(out, found, sizeof found);
  });
}

PLXDBI_API bool PlxCorvaneFile_Open(uint32_t* handle, const char16_t* path, int32_t mode, int32_t* result) {
  return ExportGuard("PlxCorvaneFile_Open", handle, [&](const ExportCall& call) -> uint32_t {
    RequireOutHandle(handle, call.ExportName());
    int32_t& code = RequiredOut(result, "Result", call);
    if (path == nullptr) Zantor::ThrowInvalidParameter("FileName", call.ExportName());
    if (mode < 0 || mode > kHighestOpenMode) Zantor::ThrowInvalidParameter("Mode", call.ExportName());
    const CardPointer card(new TCorvaneFile());
    code = int32_t(card->Open(std::u16string(path), mode));
    return code == 0 ? CardFileHandles().Add(card) : 0;
  });
}

PLXDBI_API bool PlxCorvaneFile_Close(uint32_t handle) {
  return ExportGuard("PlxCorvaneFile_Close", [&] {
    const CardPointer card = FindCard(handle);
    CardFileHandles().Remove(handle);
    card->Close();
  });
}

PLXDBI_API bool PlxCorvaneFile_UpdateFirmwareFromFPC(uint32_t handle, uint32_t functionNumber,
                                                     const char16_t* packageFile) {
  return ExportGuard("PlxCorvaneFile_UpdateFirmwareFromFPC", [&] {
    FindCard(handle)->UpdateFirmwareFromFPC(CallerPath(packageFile), int32_t(functionNumber));
  });
}

PLXDBI_API bool PlxCorvaneFile_UpdateFirmwareFromLDR(uint32_t handle, const char16_t* loaderFile) {
  return ExportGuard("PlxCorvaneFile_UpdateFirmwareFromLDR",
                     [&] { FindCard(handle)->UpdateFirmwareFromLDR(CallerPath(loaderFile)); });
}

PLXDBI_API bool PlxCorvaneFile_UpdateFirmwareFromData(uint32_t handle, const void* image, uint32_t size) {
  return ExportGuard("PlxCorvaneFile_UpdateFirmwareFromData", [&] {
    FindCard(handle)->UpdateFirmwareFromData(static_cast<const uint8_t*>(image), size);
  });
}

PLXDBI_API bool PlxCorvaneFile_ClearFirmware(uint32_t handle) {
  return ExportGuard("PlxCorvaneFile_ClearFirmware", [&] { FindCard(handle)->ClearFirmware(); });
}

PLXDBI_API bool PlxCorvaneFile_UpdateStreamTask(uint32_t handle, const uint8_t* streamTask,
                                                const uint8_t* streamSettings, uint32_t index) {
  return ExportGuard("PlxCorvaneFile_UpdateStreamTask",
                     [&] { FindCard(handle)->UpdateStreamTask(streamTask, streamSettings, index); });
}

PLXDBI_API bool PlxCorvaneFile_UpdateADParams(uint32_t handle, const uint8_t* params) {
  return ExportGuard("PlxCorvaneFile_UpdateADParams", [&](const ExportCall& call) {
    const CardPointer card = FindCard(handle);
    card->UpdateADParams(&RequiredOut(params, "Params", call));
  });
}

PLXDBI_API bool PlxCorvaneFile_UpdateVMDParams(uint32_t handle, const uint8_t* params) {
  return ExportGuard("PlxCorvaneFile_UpdateVMDParams", [&](const ExportCall& call) {
    const CardPointer card = FindCard(handle);
    card->UpdateVMDParams(&RequiredOut(params, "Params", call));
  });
}

PLXDBI_API bool PlxCorvaneFile_SetDateTimeOffline(uint32_t handle, const uint8_t* dateTime) {
  return ExportGuard("PlxCorvaneFile_SetDateTimeOffline", [&] { FindCard(handle)->SetDateTimeOffline(dateTime); });
}

PLXDBI_API bool PlxCorvaneFile_UpdateCryptKey(uint32_t handle, const void* newKey, uint32_t newKeySize,
                                              const void* oldKey, uint32_t oldKeySize, bool* result) {
  return ExportGuard("PlxCorvaneFile_UpdateCryptKey", [&](const ExportCall& call) {
    bool& changed = RequiredOut(result, "Result", call);
    changed = false;
    const CardPointer card = FindCard(handle);
    changed = card->UpdateCryptKey(static_cast<const uint8_t*>(newKey), newKeySize,
                                   static_cast<const uint8_t*>(oldKey), oldKeySize);
  });
}

PLXDBI_API bool PlxCorvaneFile_UpdateCardIdentifiers(uint32_t handle, const uint8_t* cardIdentifiers) {
  return ExportGuard("PlxCorvaneFile_UpdateCardIdentifiers", [&](const ExportCall& call) {
    const CardPointer card = FindCard(handle);
    card->UpdateCardIdentifiers(&RequiredOut(cardIdentifiers, "CardIdentifiers", call));
  });
}

PLXDBI_API bool PlxCorvaneFile_ReadFirmwareID(uint32_t handle, uint8_t* firmwareId, bool* result) {
  return ExportGuard("PlxCorvaneFile_ReadFirmwareID", [&](const ExportCall& call) {
    uint8_t* id = &RequiredOut(firmwareId, "FirmwareID", call);
    std::memset(id, 0, PLXDBI_CORVANE_FIRMWARE_ID_SIZE);
    CardRead(handle, result, call, [&](TCorvaneFile& card) {
      uint8_t found[PLXDBI_CORVANE_FIRMWARE_ID_SIZE] = {};
      if (!card.ReadFirmwareID(found)) return false;
      std::memcpy(id, found, sizeof found);
      return true;
    });
  });
}

PLXDBI_API bool PlxCorvaneFile_ReadFirmware(uint32_t handle, const void** data, uint32_t* size, uint8_t* firmwareId,
                                            bool* result) {
  return ExportGuard("PlxCorvaneFile_ReadFirmware", [&](const ExportCall& call) {
    const void*& address = RequiredOut(data, "Data", call);
    uint32_t& length = RequiredOut(size, "Size", call);
    uint8_t* id = &RequiredOut(firmwareId, "FirmwareID", call);
    address = nullptr;
    length = 0;
    std::memset(id, 0, PLXDBI_CORVANE_FIRMWARE_ID_SIZE);
    CardRead(handle, result, call, [&](TCorvaneFile& card) {
      std::vector<uint8_t> image;
      uint8_t found[PLXDBI_CORVANE_FIRMWARE_ID_SIZE] = {};
      if (!card.ReadFirmware(image, found)) return false;
      const Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(uint32_t(image.size()));
      buffer->Append(image.data(), image.size());
      TDBIBufferList::AddRef(buffer->Data(), buffer);
      std::memcpy(id, found, sizeof found);
      address = buffer->Data();
      length = buffer->DataSize();
      return true;
    });
  });
}

PLXDBI_API bool PlxCorvaneFile_ReadStreamTask(uint32_t handle, uint8_t* streamTask, uint8_t* streamSettings,
                                              uint32_t index, bool* result) {
  return ExportGuard("PlxCorvaneFile_ReadStreamTask", [&](const ExportCall& call) {
    CardRead(handle, result, call,
             [&](TCorvaneFile& card) { return card.ReadStreamTask(streamTask, streamSettings, index); });
  });
}

PLXDBI_API bool PlxCorvaneFile_ReadADParams(uint32_t handle, uint8_t* params, bool* result) {
  return ReadCardBlock("PlxCorvaneFile_ReadADParams", handle, params, "Params", result, &TCorvaneFile::ReadADParams);
}

PLXDBI_API bool PlxCorvaneFile_ReadVMDParams(uint32_t handle, uint8_t* params, bool* result) {
  return ReadCardBlock("PlxCorvaneFile_ReadVMDParams", handle, params, "Params", result,
                       &TCorvaneFile::ReadVMDParams);
}

PLXDBI_API bool PlxCorvaneFile_ReadCardIdentifiers(uint32_t handle, uint8_t* cardIdentifiers, bool* result) {
  return ReadCardBlock("PlxCorvaneFile_ReadCardIdentifiers", handle, cardIdentifiers, "CardIdentifiers", result,
                       &TCorvaneFile::ReadCardIdentifiers);
}

PLXDBI_API bool PlxCorvaneFile_ReadDeviceInfo(uint32_t handle, uint8_t* deviceInfo, bool* result) {
  return ReadCardBlock("PlxCorvaneFile_ReadDeviceInfo", handle, deviceInfo, "DeviceInfo", result,
                       &TCorvaneFile::ReadDeviceInfo);
}

}  // extern "C"
