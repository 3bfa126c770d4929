// Datagrams of the network state broadcast as the device browser hands them
// on: the announcement read from the value list, then the record built for a
// narrow and a wide callback. Every text of the record must be the device's,
// whole; nothing but the value list's and the conversion's errors escapes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "framework/base/value_list.h"
#include "framework/comm/network_state_messages.h"
#include "platform/dbi/exports/device_info.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

const Zantor::NetworkStateInfo* g_device = nullptr;
const std::string* g_address = nullptr;
int g_calls = 0;

void Same(const char* text, const std::string& expected) {
  if (text == nullptr || std::strlen(text) != std::strlen(expected.c_str()) || std::strcmp(text, expected.c_str())) {
    abort();
  }
}

void SameWide(const char16_t* text, const std::string& expected) {
  if (text == nullptr) abort();
  const std::u16string wanted = Zantor::Utf8ToWide(expected);
  size_t length = 0;
  while (text[length] != 0) ++length;
  if (std::u16string(text, length) != wanted.substr(0, wanted.find(u'\0'))) abort();
}

template <class Record, class Check>
void CheckRecord(const Record* info, int32_t flag, Check same) {
  if (info->Size != 64 || info->Reserved != 0 || flag != 1) abort();
  same(info->Guid, g_device->guid);
  same(info->Name, g_device->name);
  same(info->Address, *g_address);
  same(info->NetworkName, g_device->network_name);
  same(info->Version, g_device->version);
  same(info->Pid, g_device->process_id);
  if (info->State != g_device->state || info->SpState != g_device->special_state) abort();
  ++g_calls;
}

void Narrow(uintptr_t user, const TPlxDeviceInfo* info, int32_t flag) {
  if (user != 7) abort();
  CheckRecord(info, flag, Same);
}

void Wide(uintptr_t user, const TPlxDeviceInfoW* info, int32_t flag) {
  if (user != 0) abort();
  CheckRecord(info, flag, SameWide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size));
  buffer->Append(data, size);
  Zantor::ValueList message("idp");
  Zantor::NetworkStateInfo device;
  const std::string address = "127.0.0.1";
  try {
    message.ReadFromBuffer(*buffer);
    std::string type;
    if (!message.TryGetString(Zantor::kInfoTypeKey, type) || type != Zantor::kInfoAnnouncement) return 0;
    Zantor::ReadStateAnnouncement(message, device);
  } catch (const Zantor::ZantorException&) {
    return 0;
  }
  g_device = &device;
  g_address = &address;
  g_calls = 0;
  DeviceCall call(device, address, 1);
  try {
    call.To({reinterpret_cast<uintptr_t>(&Narrow), 7, false});
    call.To({reinterpret_cast<uintptr_t>(&Wide), 0, true});
    call.To({reinterpret_cast<uintptr_t>(&Wide), 0, true});
  } catch (const Zantor::ZantorException&) {
    return 0;
  }
  if (g_calls != 3) abort();
  return 0;
}
