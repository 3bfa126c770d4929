// The device filter's reading of a device list document and of MAC texts:
// whatever is read, each MAC written with a separator reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/exports/ipc_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<TIPCFilterList::Entry> entries;
  try {
    TIPCFilterList::ReadDevices(text, entries);
  } catch (const Zantor::ZantorException&) {
  }
  for (const TIPCFilterList::Entry& entry : entries) {
    if (entry.Servers.empty()) std::abort();
    for (const char16_t separator : {u'\0', u':', u'-'}) {
      if (!(TMACAddress::FromText(entry.MAC.ToText(separator)) == entry.MAC)) std::abort();
    }
  }
  std::u16string wide;
  for (size_t i = 0; i + 1 < size && i < 64; i += 2) wide.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  try {
    const TMACAddress mac = TMACAddress::FromText(wide);
    if (mac.Length > 8 || !(TMACAddress::FromText(mac.ToText(u':')) == mac)) std::abort();
  } catch (const Zantor::ZantorException&) {
  }
  return 0;
}
