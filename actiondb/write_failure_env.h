// TDB_WriteFailureEnv: a TDB_Env over another that remembers the first write,
// truncation or sync that failed. Write-back on the way to a close happens in
// destructors, which can only log; the engine's stop asks here whether all of
// it reached the file.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "actiondb/db_env.h"

class TDB_WriteFailureEnv final : public TDB_Env {
 public:
  explicit TDB_WriteFailureEnv(TDB_Env* inner) : inner_(inner) {}

  std::unique_ptr<TDB_EnvFile> Open(const std::string& path, Disposition disposition, int options,
                                    int* err) override;

  // The errno value of the first failure since the last Reset (EIO for a write
  // that stopped short without one); 0 when none failed.
  int FirstFailure() const { return first_.load(); }
  void Reset() { first_.store(0); }
  // Keeps err (not 0) unless a failure came first.
  void Note(int err);

 private:
  TDB_Env* inner_;
  std::atomic<int> first_{0};
};
