#pragma once

#include <cstdint>
#include <string>

#include "platform/dbi/data/field_defs.h"

// A statement opened on a server or on the local engine: its UTF-8 text, the
// handle of its open cursor (0: closed) and the descriptions of its result.
// Every operation holds the object's lock (that of its descriptions).

class TPlxServer;

class TPlxDataSet : public TPlxSQLFieldDefs {
 public:
  static constexpr int32_t kRemoteKind = 0;
  static constexpr int32_t kLocalKind = 1;

  // Opens the stored statement; the mode is the implementation's.
  virtual void Open(int32_t mode) = 0;
  virtual void CloseCursor() = 0;
  virtual int32_t Kind() const = 0;
  // The owning server, or null.
  virtual TPlxServer* Server() const = 0;

  int32_t OpenHandle() const;
  std::string Statement() const;
  // Clears the descriptions and, while open, closes the cursor; an error of
  // the close is written to the debug output, never passed on. Afterwards
  // the data set is closed.
  void DoClose();
  // Closes, stores the text and opens it with the mode.
  void OpenStatement(const std::string& text, int32_t mode);
  // Closes and stores the text.
  void SetStatement(const std::string& text);

 protected:
  TPlxDataSet() = default;
  ~TPlxDataSet() override = default;

  void SetOpenHandle(int32_t handle);
  // EDBI "DataSet must be open for this operation." (code 1) while closed.
  void CheckAccess() const override;
  // The last release closes the data set before it goes.
  void OnFinalRelease() override;

 private:
  int32_t open_handle_ = 0;
  std::string statement_;
};
