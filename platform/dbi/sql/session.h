#pragma once

// The session a statement runs in, as far as the row search and the table
// readers ask it: whether the running operation is to stop. The catalogue's
// sessions answer through their abort interface.

namespace Zantor::Sql {

class CSQLSession {
 public:
  virtual ~CSQLSession() = default;
  // Without an abort interface nothing is aborted.
  virtual bool Aborted() { return false; }
};

}  // namespace Zantor::Sql
