#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/reference.h"

namespace Zantor::Client {
class ClientConnection;
}

// A MAC address of up to 8 bytes; length 0 is no MAC.
struct TMACAddress {
  uint8_t Bytes[8] = {};
  uint8_t Length = 0;

  // ":" and "-" are dropped anywhere; the rest must be an even number of at
  // most 16 hexadecimal digits, else the invalid-parameter error.
  static TMACAddress FromText(const std::u16string& text);
  // Upper-case pairs, joined by the separator when it is not 0.
  std::u16string ToText(char16_t separator) const;
  bool operator==(const TMACAddress& other) const;
};

// The devices a remote server knows, with the servers each reports to.
class TIPCFilterList : public Zantor::ReferenceBaseClass<> {
 public:
  struct Server {
    std::u16string Name, IPv4, IPv6;
  };
  struct Entry {
    TMACAddress MAC;
    std::u16string Name, IPv4, IPv6;
    // Position 0 is the primary server, the further ones follow.
    std::vector<Server> Servers{Server{}};
  };

  // Loads the list at once.
  TIPCFilterList(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection, char16_t separator);
  ~TIPCFilterList() override;

  // Drops every entry and loads again; entries read before a failure stay.
  void Refresh();
  int32_t Size() const { return static_cast<int32_t>(entries_.size()); }
  // The first entry with the MAC of the text, else -1; an empty list reads no text.
  int32_t Find(const std::u16string& text) const;
  // "IPCFilter: Index out of range." for a bad index.
  const Entry& At(int32_t index) const;
  // "IPCFilter: PosServer out of range." for a bad index or position.
  const Server& ServerAt(int32_t index, int32_t position) const;
  char16_t Separator() const { return separator_; }

  // The texts of an entry and of its servers (position 0 the main server,
  // n the n-th further one) through a wide text callback with the length in
  // UTF-16 units; called only when the function and the user value are
  // non-zero. Bad indexes raise as At and ServerAt do.
  using TextCallback = void (*)(void* user, const char16_t* text, int32_t length);
  void GetName(TextCallback callback, void* user, int32_t index) const;
  void GetMAC(TextCallback callback, void* user, int32_t index) const;
  void GetIPv4(TextCallback callback, void* user, int32_t index) const;
  void GetIPv6(TextCallback callback, void* user, int32_t index) const;
  void GetServerName(TextCallback callback, void* user, int32_t index, int32_t position) const;
  void GetServerIPv4(TextCallback callback, void* user, int32_t index, int32_t position) const;
  void GetServerIPv6(TextCallback callback, void* user, int32_t index, int32_t position) const;

  // Appends the TCamInfo elements of the document's root in order; a root
  // child of another name is the invalid-parameter error for "xml".
  static void ReadDevices(const std::string& text, std::vector<Entry>& entries);

  // Held by the exports around each call on the list.
  std::mutex& CallLock() { return call_lock_; }

 private:
  void Load();

  Zantor::ReferencePointer<Zantor::Client::ClientConnection> connection_;
  char16_t separator_;
  std::vector<Entry> entries_;
  std::mutex call_lock_;
};
