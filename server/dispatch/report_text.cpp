#include "server/dispatch/report_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/time_stamp.h"
#include "setupmodel/setup_ressources.h"

using TaviAPI_Namespace::TMessageContext;

namespace {

constexpr int64_t kMillisecondsPerDayLocal = 86400000;

TQsmSystemTime ContextTime(const TMessageContext* context) {
  if (context == nullptr || context->Time <= 0) return GetLocalSystemTime();
  const TQsmNativeDateTime stamp{static_cast<int32_t>(context->Time % kMillisecondsPerDayLocal),
                                 static_cast<int32_t>(context->Time / kMillisecondsPerDayLocal + 1)};
  return TimeStampToBrokenDown(stamp);
}

struct TNames {
  std::string AlarmName = "-alarm name-";
  std::string AlarmDescription = "-alarm description-";
  std::string EventName = "-event name-";
  std::string EventDescription = "-event description-";
};

TNames NamesOf(const TMessageContext* context, TSetupRessources* setup) {
  TNames names;
  if (context == nullptr || setup == nullptr) return names;
  if (context->AlarmTypeID != 0) {
    if (TRessource* alarm = setup->Alarms().FindByGlobalID(context->AlarmTypeID)) {
      names.AlarmName = alarm->GetName();
      names.AlarmDescription = alarm->GetDescription();
    }
  }
  if (context->EventTypeID != 0) {
    if (TRessource* event = setup->Events().FindByGlobalID(context->EventTypeID)) {
      names.EventName = event->GetName();
      names.EventDescription = event->GetDescription();
    }
  }
  return names;
}

// The replacement of "%" first second; false for no known sequence.
bool Replacement(char first, char second, const TMessageContext* context, const TQsmSystemTime& time,
                 const TNames& names, std::string& out) {
  char number[32];
  auto print = [&](const char* format, long long value) {
    std::snprintf(number, sizeof(number), format, value);
    out = number;
    return true;
  };
  const int64_t alarmId = context != nullptr ? context->AlarmID : 0;
  const int32_t alarmType = context != nullptr ? context->AlarmTypeID : 0;
  const int64_t eventId = context != nullptr ? context->EventID : 0;
  const int32_t eventType = context != nullptr ? context->EventTypeID : 0;
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(second)));
  switch (std::toupper(static_cast<unsigned char>(first))) {
    case 'A':
      switch (upper) {
        case 'N': out = names.AlarmName; return true;
        case 'D': out = names.AlarmDescription; return true;
        case 'I': return print("%lld", alarmId);
        case 'T': return print("%lld", alarmType);
        default: return false;
      }
    case 'E':
      switch (upper) {
        case 'N': out = names.EventName; return true;
        case 'D': out = names.EventDescription; return true;
        case 'I': return print("%lld", eventId);
        case 'T': return print("%lld", eventType);
        default: return false;
      }
    case 'D':
      switch (second) {
        case 'D': case 'd': return print("%02lld", time.Day % 100);
        case 'M': case 'm': return print("%02lld", time.Month % 100);
        case 'Y': return print("%04lld", time.Year);
        case 'y': return print("%02lld", time.Year % 100);
        default: return false;
      }
    case 'T':
      switch (second) {
        case 'H': case 'h': return print("%02lld", time.Hour % 100);
        case 'M': case 'm': return print("%02lld", time.Minute % 100);
        case 'S': case 's': return print("%02lld", time.Second % 100);
        case 'U': return print("%03lld", time.Millisecond);
        case 'u': return print("%01lld", time.Millisecond % 10);
        default: return false;
      }
    default:
      return false;
  }
}

}  // namespace

size_t ExpandReportText(char* buffer, size_t size, const char* text, const TMessageContext* context,
                        TSetupRessources* setup) {
  if (buffer == nullptr || text == nullptr || size == 0) return 0;
  const TQsmSystemTime time = ContextTime(context);
  const TNames names = NamesOf(context, setup);
  size_t at = 0;
  const char* in = text;
  // Room for one more character and the terminating zero.
  while (at + 1 < size && *in != '\0') {
    if (*in != '%') {
      buffer[at++] = *in++;
      continue;
    }
    if (in[1] == '\0') {
      buffer[at++] = '%';
      ++in;
      continue;
    }
    if (in[1] == '%') {
      buffer[at++] = '%';
      in += 2;
      continue;
    }
    if (in[2] == '\0') {
      buffer[at++] = '%';
      if (at + 1 < size) buffer[at++] = in[1];
      in += 2;
      continue;
    }
    std::string replacement;
    if (Replacement(in[1], in[2], context, time, names, replacement)) {
      if (at + replacement.size() < size) {
        std::memcpy(buffer + at, replacement.data(), replacement.size());
        at += replacement.size();
      }
    } else if (at + 3 < size) {
      std::memcpy(buffer + at, in, 3);
      at += 3;
    }
    in += 3;
  }
  buffer[at] = '\0';
  return at;
}
