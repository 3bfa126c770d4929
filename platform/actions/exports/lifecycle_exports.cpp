// The library's own exports: the last error, the count of live objects and
// the interface version and date. None of them sets or clears the last error.
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/message.h"

namespace {

constexpr int32_t kInterfaceVersion = 122;
constexpr char kInterfaceDate[] = "26.02.2018";
constexpr char16_t kInterfaceDateW[] = u"26.02.2018";

}  // namespace

using namespace PlxPLC;

// True and the record filled only while an error is pending; reading does not clear it.
PLX_EXPORT bool PlxAct_GetLastError(TPlxActErrorInfo* info) { return ReadPendingError(FindLastError(), info); }

PLX_EXPORT bool Plavik_Action_GetLastError(TPlxActErrorInfo* info) { return PlxAct_GetLastError(info); }

PLX_EXPORT int32_t PlxAct_GetNumberOfOpenHandles() { return OpenHandleCount(); }

PLX_EXPORT int32_t Plavik_Action_GetNumberOfOpenHandles() { return OpenHandleCount(); }

PLX_EXPORT int32_t PlxAct_InterfaceVersion() { return kInterfaceVersion; }

PLX_EXPORT int32_t Plavik_Action_InterfaceVersion() { return kInterfaceVersion; }

PLX_EXPORT const char* PlxAct_InterfaceDate() { return kInterfaceDate; }

PLX_EXPORT const char16_t* Plavik_Action_InterfaceDate() { return kInterfaceDateW; }
