#include "platform/dbi/support/server_notification_info.h"

#include <cstring>

void TServerNotificationInfo::Init(TServerNotificationInfo& info) {
  std::memset(&info, 0, sizeof info);
  info.Size = int32_t(sizeof info);
  info.Word2 = 10;
  info.Word13 = 2147483647;
}
