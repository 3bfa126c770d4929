#include "platform/dbi/data/local_data_set.h"

#include "framework/base/critical_section.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/server/plx_server.h"

void TCustomLocalDataSet::Open(int32_t) {
  Zantor::ScopedLock guard(Lock());
  if (!access_) RaiseServerConnectionRequired();
  SetOpenHandle(access_->OpenLocalStatement(Statement(), *this));
}

void TCustomLocalDataSet::CloseCursor() {
  Zantor::ScopedLock guard(Lock());
  const int32_t handle = OpenHandle();
  if (access_ && handle != 0) access_->CloseLocalCursor(handle);
}

TPlxLocalDataSet::TPlxLocalDataSet(TPlxServer* server, TCustomSqlAccess* access)
    : TCustomLocalDataSet(access), server_(server) {}

TPlxLocalDataSet::~TPlxLocalDataSet() = default;
