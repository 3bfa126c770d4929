// A client double for the panel's tests: it answers the calls as the client
// library would (handles, connect results, MD5 digests) and records each call
// as a line; sent messages are decoded by the message model into their text form.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/md5.h"
#include "messages/tavi_message.h"
#include "tools/dask/dask_client_api.h"

class TFakeClientApi final : public IDaskClientApi {
 public:
  // How the next connects end.
  bool ConnectWorks = true;
  int32_t ConnectResult = 0;

  // "Create TAVISERVER localhost sysadmin <digest> - -", "Connect 1", "Ping 1 1000",
  // "Send 1 CrossSwitch(2,3,0)", "Disconnect 1", "Destroy 1".
  std::vector<std::string> Calls;
  // The text forms of the messages sent.
  std::vector<std::string> Sent;
  // Handles created and not destroyed.
  std::set<int32_t> Live;

  bool EncodeString(char* destination, const char* text, int32_t size) override {
    Calls.push_back(std::string("Encode ") + text);
    if (size <= 32) return false;
    TMD5Result digest;
    MD5Text(digest, text);
    std::copy(digest.Text, digest.Text + 33, destination);
    return true;
  }
  bool Create(int32_t* handle, const char* alias, const char* address, const char* user, const char* password,
              const char* secondUser, const char* secondPassword) override {
    Calls.push_back("Create " + Text(alias) + " " + Text(address) + " " + Text(user) + " " + Text(password) + " " +
                    Text(secondUser) + " " + Text(secondPassword));
    *handle = m_next++;
    Live.insert(*handle);
    return true;
  }
  bool Connect(int32_t handle, int32_t* result) override {
    Calls.push_back("Connect " + std::to_string(handle));
    if (!Live.count(handle) || !ConnectWorks) return false;
    *result = ConnectResult;
    return true;
  }
  bool ActivateServerPing(int32_t handle, int32_t interval) override {
    Calls.push_back("Ping " + std::to_string(handle) + " " + std::to_string(interval));
    return Live.count(handle) != 0;
  }
  bool SendMessage(int32_t handle, const void* buffer, int32_t size) override {
    std::string text = "undecodable";
    int32_t error = 0;
    int32_t used = 0;
    if (auto* message = TaviAPI_Namespace::CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(buffer), size,
                                                                          error, used)) {
      char area[1000];
      if (used == size && TaviAPI_Namespace::CTaviMessage::WriteText(message, area, sizeof area, error, used))
        text = area;
      message->Release();
    }
    Calls.push_back("Send " + std::to_string(handle) + " " + text);
    Sent.push_back(text);
    return Live.count(handle) != 0;
  }
  bool Disconnect(int32_t handle) override {
    Calls.push_back("Disconnect " + std::to_string(handle));
    return Live.count(handle) != 0;
  }
  bool Destroy(int32_t handle) override {
    Calls.push_back("Destroy " + std::to_string(handle));
    return handle == 0 || Live.erase(handle) != 0;
  }

  // The calls since the last look, and forgets them.
  std::vector<std::string> Take() {
    std::vector<std::string> calls;
    calls.swap(Calls);
    Sent.clear();
    return calls;
  }

 private:
  static std::string Text(const char* text) { return text ? std::string(text) : std::string("-"); }
  int32_t m_next = 1;
};
