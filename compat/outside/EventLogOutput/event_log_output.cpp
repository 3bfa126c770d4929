// Stand-in of EventLogOutput. CheckForApplicationLog answers true when
// HALCYRA_EVENTLOGOUTPUT_ANSWER is "1". The writers exist to be looked up;
// they hand the text to standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define EVENTLOGOUTPUT_EXPORT extern "C" __attribute__((visibility("default")))

EVENTLOGOUTPUT_EXPORT bool CheckForApplicationLog() {
  const char* answer = std::getenv("HALCYRA_EVENTLOGOUTPUT_ANSWER");
  return answer != nullptr && std::strcmp(answer, "1") == 0;
}

EVENTLOGOUTPUT_EXPORT bool WriteToEventLogA(const char* text, int type) {
  return std::fprintf(stderr, "EventLogOutput %d: %s\n", type, text ? text : "") > 0;
}

EVENTLOGOUTPUT_EXPORT bool WriteToEventLogW(const char16_t* text, int type) {
  std::string narrow;
  for (const char16_t* c = text; c && *c; ++c) narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
  return WriteToEventLogA(narrow.c_str(), type);
}
