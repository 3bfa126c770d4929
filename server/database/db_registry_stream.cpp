/*
 * Passes setup bytes to and from the engine's registry area, which the derived constructors open
 * and Close or the destructor closes once; failed transfers surface as exceptions from Write and
 * Read.
 */
#include "server/database/db_registry_stream.h"

#include <climits>

#include "server/database/db_hack_object.h"
#include "setupmodel/set_format.h"

CDBProxyRegStream::~CDBProxyRegStream() { Close(); }

// The flag drops before the engine call, so the destructor does not close again even after a
// failed close.
bool CDBProxyRegStream::Close() {
  if (!m_opened) return false;
  m_opened = false;
  return m_binding.DB_CloseRegistry();
}

void CDBProxyRegStream::Write(const void* data, size_t length) {
  if (length == 0) return;
  if (!m_opened || length > INT32_MAX || !m_binding.DB_RegWrite(data, static_cast<int32_t>(length)))
    throw EQsmRegistry(setfile::kErrorWrite);
}

void CDBProxyRegStream::Read(void* data, size_t length) {
  if (length == 0) return;
  if (!m_opened || length > INT32_MAX || !m_binding.DB_RegRead(data, static_cast<int32_t>(length)))
    throw EQsmRegistry(setfile::kErrorRead);
}

CDBReadProxyRegStream::CDBReadProxyRegStream(CDBHackObject& binding)
    : CDBProxyRegStream(binding, binding.DB_OpenRegistry()) {}

CDBWriteProxyRegStream::CDBWriteProxyRegStream(CDBHackObject& binding)
    : CDBProxyRegStream(binding, binding.DB_RewriteRegistry()) {}
