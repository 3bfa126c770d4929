// The setup tree's byte stream over the engine's registry area. The area is
// open from the stream's construction to its Close or destruction; a stream
// that did not open raises its error at the first read or write.
#pragma once

#include <cstddef>

#include "setupmodel/reg_stream.h"

class CDBHackObject;

class CDBProxyRegStream : public TRegStream {
 public:
  // Closes the area when it is still open (its result is lost: a store closes
  // with Close).
  ~CDBProxyRegStream() override;
  CDBProxyRegStream(const CDBProxyRegStream&) = delete;
  CDBProxyRegStream& operator=(const CDBProxyRegStream&) = delete;

  // "Registry stream write error." unless opened and the engine took the bytes.
  void Write(const void* data, size_t length) override;
  // "Registry stream read error." unless opened and the engine gave the bytes.
  void Read(void* data, size_t length) override;

  bool IsOpened() const { return m_opened; }
  // Closes the area (a written setup becomes current); false when it was not
  // open or the engine could not close it (a written setup then stays out).
  bool Close();

 protected:
  CDBProxyRegStream(CDBHackObject& binding, bool opened) : m_opened(opened), m_binding(binding) {}

 private:
  bool m_opened;
  CDBHackObject& m_binding;
};

// Opens the area for reading.
class CDBReadProxyRegStream : public CDBProxyRegStream {
 public:
  explicit CDBReadProxyRegStream(CDBHackObject& binding);
};

// Opens the area for rewriting; the engine commits what was written at the close.
class CDBWriteProxyRegStream : public CDBProxyRegStream {
 public:
  explicit CDBWriteProxyRegStream(CDBHackObject& binding);
};
