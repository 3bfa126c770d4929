#include "platform/dbi/exports/device_info.h"

#include "framework/base/text_convert.h"
#include "platform/dbi/include/PlxDBI.h"

void DeviceCall::To(const Registration& registration) {
  if (!registration.wide) {
    const TPlxDeviceInfo info{sizeof(TPlxDeviceInfo), 0, device_.guid.c_str(), device_.name.c_str(),
                              address_.c_str(), device_.network_name.c_str(), device_.version.c_str(),
                              device_.process_id.c_str(), device_.state, device_.special_state};
    reinterpret_cast<TPlxDeviceBrowserCallback>(registration.function)(registration.user, &info, flag_);
    return;
  }
  if (wide_.empty()) {
    for (const std::string* text : {&device_.guid, &device_.name, &address_, &device_.network_name,
                                    &device_.version, &device_.process_id}) {
      wide_.push_back(Zantor::Utf8ToWide(*text));
    }
  }
  const TPlxDeviceInfoW info{sizeof(TPlxDeviceInfoW), 0, wide_[0].c_str(), wide_[1].c_str(), wide_[2].c_str(),
                             wide_[3].c_str(), wide_[4].c_str(), wide_[5].c_str(), device_.state,
                             device_.special_state};
  reinterpret_cast<TPlxDeviceBrowserCallbackW>(registration.function)(registration.user, &info, flag_);
}
