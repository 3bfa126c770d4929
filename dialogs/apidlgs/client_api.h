// IClientApi: the calls of the client API (libTaviProcAPI.so) that the saved
// connections make, by client kind: 0 the user-port (database) client, 1 the
// setup-port client, 3 the device-port client. TProcApiClient is bound to the
// library; tests give a fake of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ClientKind {
inline constexpr int32_t Database = 0;
inline constexpr int32_t Setup = 1;
inline constexpr int32_t Device = 3;
}  // namespace ClientKind

class IClientApi {
 public:
  virtual ~IClientApi() = default;

  // TaviAPI_EncodeString: the MD5 digest of the text as 32 lower-case
  // hexadecimal characters and a NUL; false when size is 32 or less.
  virtual bool EncodeString(char* destination, const char* text, int32_t size) = 0;
  // TaviAPI_<family>_Create, _Connect (no progress callback, user data 0),
  // _Disconnect and _Destroy of the kind's family. A kind other than 0, 1 and
  // 3 throws std::invalid_argument.
  virtual bool Create(int32_t kind, int32_t* handle, const char* alias, const char* address, const char* user,
                      const char* password, const char* secondUser, const char* secondPassword) = 0;
  virtual bool Connect(int32_t kind, int32_t handle, int32_t* result) = 0;
  virtual bool Disconnect(int32_t kind, int32_t handle) = 0;
  virtual bool Destroy(int32_t kind, int32_t handle) = 0;
  // TaviAPI_SetupClient_ReadSetup and _WriteSetup: the server's whole setup
  // into the open file at its position, the file's whole content to the
  // servers; they block until the transfer ended.
  virtual bool ReadSetup(int32_t handle, int fd) = 0;
  virtual bool WriteSetup(int32_t handle, int fd) = 0;
};

class TProcApiClient : public IClientApi {
 public:
  bool EncodeString(char* destination, const char* text, int32_t size) override;
  bool Create(int32_t kind, int32_t* handle, const char* alias, const char* address, const char* user,
              const char* password, const char* secondUser, const char* secondPassword) override;
  bool Connect(int32_t kind, int32_t handle, int32_t* result) override;
  bool Disconnect(int32_t kind, int32_t handle) override;
  bool Destroy(int32_t kind, int32_t handle) override;
  bool ReadSetup(int32_t handle, int fd) override;
  bool WriteSetup(int32_t handle, int fd) override;
};

// The binding of the process, over the linked libTaviProcAPI.so.
IClientApi& ProcApiClient();

// Size of a password digest buffer: 32 hexadecimal characters and a NUL.
inline constexpr int32_t kDigestBufferSize = 33;

// The digest text of a password, through the client API; throws
// std::runtime_error when the API refuses.
std::string PasswordDigest(IClientApi& api, std::string_view password);
