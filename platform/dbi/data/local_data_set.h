#pragma once

#include <cstdint>

#include "framework/base/reference.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/data/sql_access.h"

// A data set on the local engine, reached through an access object.
class TCustomLocalDataSet : public TPlxDataSet {
 public:
  explicit TCustomLocalDataSet(TCustomSqlAccess* access) : access_(access) {}

  // Runs the statement (the mode is not used): the cursor becomes the open
  // handle, the result columns the descriptions. Without an access object
  // EDBI 1003.
  void Open(int32_t mode) override;
  // A refusal of the engine raises EDBISqlError.
  void CloseCursor() override;
  int32_t Kind() const override { return kLocalKind; }
  TPlxServer* Server() const override { return nullptr; }

  TCustomSqlAccess* Access() const { return access_.Get(); }

 private:
  Zantor::ReferencePointer<TCustomSqlAccess> access_;
};

// A local data set of a server object, which it keeps.
class TPlxLocalDataSet : public TCustomLocalDataSet {
 public:
  TPlxLocalDataSet(TPlxServer* server, TCustomSqlAccess* access);
  ~TPlxLocalDataSet() override;

  TPlxServer* Server() const override { return server_.Get(); }

 private:
  Zantor::ReferencePointer<TPlxServer> server_;
};
