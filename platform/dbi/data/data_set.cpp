/*
 * Keeps the text and cursor handle of one statement under the object's lock. Opening or replacing
 * a statement runs DoClose first, so a new text is not stored beside the old cursor. Errors of
 * CloseCursor end in the debug output, which lets the close finish.
 */
#include "platform/dbi/data/data_set.h"

#include <exception>

#include "framework/base/critical_section.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/dbi_errors.h"

namespace {

// Runs `action`; an error is written to the debug output after `prefix`.
template <typename Action>
void ReportingErrors(const char* prefix, Action action) {
  try {
    action();
  } catch (const Zantor::ZantorException& e) {
    Zantor::OutputDebugText(std::string(prefix) + e.Message());
  } catch (...) {
    Zantor::OutputDebugText(std::string(prefix) + "Unknown exception.");
  }
}

}  // namespace

int32_t TPlxDataSet::OpenHandle() const {
  Zantor::ScopedLock guard(Lock());
  return open_handle_;
}

std::string TPlxDataSet::Statement() const {
  Zantor::ScopedLock guard(Lock());
  return statement_;
}

void TPlxDataSet::SetOpenHandle(int32_t handle) {
  Zantor::ScopedLock guard(Lock());
  open_handle_ = handle;
}

void TPlxDataSet::CheckAccess() const {
  if (open_handle_ == 0) RaiseEDBI(kTextDataSetNotOpen, kDataSetNotOpen);
}

void TPlxDataSet::DoClose() {
  Zantor::ScopedLock guard(Lock());
  ClearFields();
  if (open_handle_ != 0) ReportingErrors("TPlxDataSet::DoClose: ", [this] { CloseCursor(); });
  // Reset even when CloseCursor failed, so the close is not tried again; until here CloseCursor
  // can still read the handle.
  open_handle_ = 0;
}

void TPlxDataSet::OpenStatement(const std::string& text, int32_t mode) {
  Zantor::ScopedLock guard(Lock());
  DoClose();
  statement_ = text;
  Open(mode);
}

void TPlxDataSet::SetStatement(const std::string& text) {
  Zantor::ScopedLock guard(Lock());
  DoClose();
  statement_ = text;
}

// Closing belongs here and not in the destructor: CloseCursor is pure virtual in this class and
// needs the derived object whole.
void TPlxDataSet::OnFinalRelease() {
  ReportingErrors("TPlxDataSet::BeforeDestruction: ", [this] { DoClose(); });
}
