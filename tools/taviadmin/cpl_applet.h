// The control panel's applet protocol as the launcher and the applet speak it:
// the messages of CPlApplet and the record that an inquiry fills.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  CPL_INIT = 1,
  CPL_GETCOUNT = 2,
  CPL_INQUIRE = 3,
  CPL_SELECT = 4,
  CPL_DBLCLK = 5,
  CPL_STOP = 6,
  CPL_EXIT = 7,
  CPL_NEWINQUIRE = 8,
};

// What an inquiry (CPL_INQUIRE or CPL_NEWINQUIRE, lParam2) fills for the
// applet of index lParam1: native sizes, the texts as UTF-16 with their zero.
typedef struct TNewCplInfo {
  uint32_t dwSize;
  uint32_t dwFlags;
  uint32_t dwHelpContext;
  intptr_t lData;
  intptr_t hIcon;
  char16_t szName[32];
  char16_t szInfo[64];
  char16_t szHelpFile[128];
} TNewCplInfo;

// window: the control panel's window (0 for none); answers as the protocol
// says (CPL_INIT non-zero when ready, CPL_GETCOUNT the number of applets,
// 0 for a message handled).
__attribute__((visibility("default"))) intptr_t CPlApplet(intptr_t window, uint32_t message, intptr_t lParam1,
                                                         intptr_t lParam2);

#ifdef __cplusplus
}
#endif
