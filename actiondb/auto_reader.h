// Holds a readers/writer lock shared for a scope, through anything that takes
// it shared: the lock itself, the table pool (which tells a waiting log thread
// that the reader got in) or the query engine's view of the pool.
#pragma once

template <class Holder>
class CDB_AutoReader {
 public:
  explicit CDB_AutoReader(Holder& holder) : holder_(holder) { holder_.LockShared(); }
  ~CDB_AutoReader() { holder_.UnlockShared(); }
  CDB_AutoReader(const CDB_AutoReader&) = delete;
  CDB_AutoReader& operator=(const CDB_AutoReader&) = delete;

 private:
  Holder& holder_;
};
