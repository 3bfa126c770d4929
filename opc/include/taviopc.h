#ifndef TAVIOPC_H
#define TAVIOPC_H

/* The exports of libTaviOPC.so and the records that cross them: plain C
   structs in their field order with natural alignment. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A user's 64-bit identity, low word first; 0 means no user. */
typedef struct OPCUserId {
  uint32_t Low;
  uint32_t High;
} OPCUserId;

/* Resource number and item key (kind in the high 16 bits, property in the low 16). */
typedef struct TTaviOPCServerMatchMask {
  uint32_t ResourceNumber;
  uint32_t Code;
} TTaviOPCServerMatchMask;

typedef bool (*OPCItemWriteCallback)(const OPCUserId* user, const uint32_t* key, const int32_t* value);
typedef bool (*OPCActionTextCallback)(const OPCUserId* user, const char* text);
typedef bool (*OPCCheckUserCallback)(OPCUserId* user, const char* name, const char* password);

/* The server's callbacks, in this order; a null entry keeps the current one. */
typedef struct OPCServerCallbacks {
  OPCItemWriteCallback ItemWrite;
  OPCActionTextCallback ActionText;
  OPCCheckUserCallback CheckUser;
} OPCServerCallbacks;

typedef struct TTaviOPCCameraPlain {
  uint32_t Number;
  const char* Name;
  uint64_t Interface;
  uint64_t PtzInterface;
  uint64_t SensorInterface;
  int32_t Sync;
  int32_t Contrast;
  int32_t VideoSensor;
  int32_t Position;
  int32_t Tour;
  uint8_t Connected;
  uint8_t PtzConnected;
  uint8_t SensorConnected;
} TTaviOPCCameraPlain;

typedef struct TTaviOPCMonitorPlain {
  uint32_t Number;
  const char* Name;
  uint64_t Interface;
  int32_t State;
  int32_t Camera;
  int32_t Cycle;
  uint8_t Connected;
} TTaviOPCMonitorPlain;

typedef struct TTaviOPCInputPlain {
  uint32_t Number;
  const char* Name;
  uint64_t Interface;
  int32_t State;
  uint8_t Connected;
} TTaviOPCInputPlain;

typedef TTaviOPCInputPlain TTaviOPCOutputPlain;

typedef struct TTaviOPCSetupPlain {
  uint32_t CameraCount;
  const TTaviOPCCameraPlain* Cameras;
  uint32_t MonitorCount;
  const TTaviOPCMonitorPlain* Monitors;
  uint32_t InputCount;
  const TTaviOPCInputPlain* Inputs;
  uint32_t OutputCount;
  const TTaviOPCOutputPlain* Outputs;
  int32_t Active;
  int32_t GeneralReadAccess;
  int32_t GeneralWriteAccess;
  int32_t DcomAnonymousAccess;
} TTaviOPCSetupPlain;

#define TAVIOPC_API __attribute__((visibility("default")))

TAVIOPC_API void OPCSetVerbosityLevel(uint32_t level);
TAVIOPC_API void OPCPrepareConsoleMode(void);
TAVIOPC_API void OPCStartServer(const OPCServerCallbacks* callbacks);
TAVIOPC_API void OPCStopServer(void);
TAVIOPC_API void OPCNewSetupData(const TTaviOPCSetupPlain* setup);
TAVIOPC_API void OPCNewCommand(const uint32_t* key, const int32_t* value);
TAVIOPC_API void OPCRegisterServer(const char* program_path);
TAVIOPC_API void OPCUnregisterServer(const char* program_path);

#ifdef __cplusplus
}
#endif

#endif
