// Commands of the export frame: the interface version and guarded calls that
// fail in each way the guard knows.
#include <iostream>
#include <stdexcept>
#include <string>

#include "framework/base/handle_list.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/include/PlxDBI.h"

namespace zantor_probe {

namespace {

// Throws what `kind` names: ok (nothing), invalid-handle, zantor (class, code,
// message), std, text, wide, int, size (the size check of the export).
void ThrowKind(const Args& args, const ExportCall& call) {
  const std::string& kind = args[0];
  const std::string text = args.size() > 1 ? Unescape(args[1]) : std::string();
  if (kind == "ok") return;
  if (kind == "invalid-handle") throw Zantor::ZantorInvalidHandleException();
  if (kind == "zantor") {
    NeedArgs(args, 4);
    throw Zantor::ZantorException(Unescape(args[3]), static_cast<int32_t>(ToInt(args[2])),
                                  static_cast<int32_t>(ToInt(args[1])));
  }
  if (kind == "std") throw std::runtime_error(text);
  if (kind == "text") throw text;
  if (kind == "wide") throw Zantor::Utf8ToWide(text);
  if (kind == "int") throw 5;
  if (kind == "size") call.CheckSize(false, text.c_str());
  throw UsageError("unknown kind: " + kind);
}

// Prints "true", or "false" and the last error's fields, TAB-separated.
void PrintResult(bool result) {
  TPlxDBIErrorInfo info{};
  if (result || !PlxDBIGetLastError(&info)) {
    std::cout << (result ? "true" : "false") << "\n";
    return;
  }
  std::cout << "false\t" << info.ErrorClass << '\t' << info.ErrorCode << '\t' << info.ClassName << '\t'
            << info.Message << '\t' << Zantor::WideToUtf8(info.MessageW) << '\t' << info.Description << "\n";
}

void Version(const Args&) {
  std::cout << PlxDBIInterfaceVersion() << "\n";
}

void Guard(const Args& args) {
  NeedArgs(args, 1);
  PrintResult(ExportGuard("PlxDBI_Probe", [&](const ExportCall& call) { ThrowKind(args, call); }));
}

// The same failure left unguarded, for the probe's own exception line.
void Raise(const Args& args) {
  NeedArgs(args, 1);
  ThrowKind(args, ExportCall("PlxDBI_Probe"));
  std::cout << "nothing raised\n";
}

const Command kCommands[] = {
    {"version", "", Version},
    {"guard", "ok|invalid-handle|zantor <class> <code> <message>|std|text|wide|int|size [text]", Guard},
    {"raise", "invalid-handle|zantor <class> <code> <message>|size <field>", Raise},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
