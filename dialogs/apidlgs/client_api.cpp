#include "dialogs/apidlgs/client_api.h"

#include <stdexcept>

#include "procapi/exports/tavi_api.h"

namespace {

struct TFamily {
  bool (*Create)(int32_t*, const char*, const char*, const char*, const char*, const char*, const char*);
  bool (*Connect)(int32_t, int32_t*, TaviAPI_ProgressCallback, void*);
  bool (*Disconnect)(int32_t);
  bool (*Destroy)(int32_t);
};

const TFamily& FamilyOf(int32_t kind) {
  static const TFamily database{TaviAPI_Database_Create, TaviAPI_Database_Connect, TaviAPI_Database_Disconnect,
                                TaviAPI_Database_Destroy};
  static const TFamily setup{TaviAPI_SetupClient_Create, TaviAPI_SetupClient_Connect, TaviAPI_SetupClient_Disconnect,
                             TaviAPI_SetupClient_Destroy};
  static const TFamily device{TaviAPI_DeviceClient_Create, TaviAPI_DeviceClient_Connect,
                              TaviAPI_DeviceClient_Disconnect, TaviAPI_DeviceClient_Destroy};
  switch (kind) {
    case ClientKind::Database: return database;
    case ClientKind::Setup: return setup;
    case ClientKind::Device: return device;
    default: throw std::invalid_argument("unknown client kind " + std::to_string(kind));
  }
}

}  // namespace

bool TProcApiClient::EncodeString(char* destination, const char* text, int32_t size) {
  return TaviAPI_EncodeString(destination, text, size);
}

bool TProcApiClient::Create(int32_t kind, int32_t* handle, const char* alias, const char* address, const char* user,
                            const char* password, const char* secondUser, const char* secondPassword) {
  return FamilyOf(kind).Create(handle, alias, address, user, password, secondUser, secondPassword);
}

bool TProcApiClient::Connect(int32_t kind, int32_t handle, int32_t* result) {
  return FamilyOf(kind).Connect(handle, result, nullptr, nullptr);
}

bool TProcApiClient::Disconnect(int32_t kind, int32_t handle) { return FamilyOf(kind).Disconnect(handle); }

bool TProcApiClient::Destroy(int32_t kind, int32_t handle) { return FamilyOf(kind).Destroy(handle); }

bool TProcApiClient::ReadSetup(int32_t handle, int fd) { return TaviAPI_SetupClient_ReadSetup(handle, fd); }

bool TProcApiClient::WriteSetup(int32_t handle, int fd) { return TaviAPI_SetupClient_WriteSetup(handle, fd); }

IClientApi& ProcApiClient() {
  static TProcApiClient client;
  return client;
}

std::string PasswordDigest(IClientApi& api, std::string_view password) {
  char digest[kDigestBufferSize] = {};
  const std::string text(password);
  if (!api.EncodeString(digest, text.c_str(), kDigestBufferSize))
    throw std::runtime_error("TaviAPI_EncodeString refused the password");
  digest[kDigestBufferSize - 1] = '\0';
  return digest;
}
