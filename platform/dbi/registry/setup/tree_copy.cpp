// A tree replaced by the node chain of a path of this setup.
#include "framework/base/buffer_pool.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/tree_streams.h"

void CPlxCommonRegistry::CopyTreeByPath(Zantor::TPlxRegistry& target, const char* path) {
  const auto guard = LockSetup();
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  CSetupTCPOutStream out(buffer);
  SaveToStream(out, path, Zantor::kRegSaveKeepMarks);
  target.Clear();
  CSetupTCPInStream in(buffer);
  target.LoadFromStream(in, Zantor::kRegLoadKeepMarks);
}
