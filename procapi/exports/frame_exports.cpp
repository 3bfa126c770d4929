// The exports that need no client handle, shared by the client libraries.
#include "base/debug_out.h"
#include "base/md5.h"
#include "base/time_stamp.h"
#include "procapi/export_frame.h"
#include "procapi/exports/tavi_api.h"

namespace {

constexpr int32_t kInterfaceVersion = 0x10001;
constexpr int32_t kDigestLength = 32;

}  // namespace

extern "C" {

int32_t TaviAPI_InterfaceVersion(void) { return kInterfaceVersion; }

void TaviAPI_SetOutputToConsole(void) { SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE); }

bool TaviAPI_GetLastError(int32_t* code, int32_t* sub_code1, int32_t* sub_code2, const char** message)
{
    try {
        TTaviLastError& error = ThreadLastError();
        if (error.pending == 0)
            return false;
        *code = error.code;
        *sub_code1 = error.subCode1;
        *sub_code2 = error.subCode2;
        *message = error.message;
        return true;
    } catch (...) {
        return false;
    }
}

bool TaviAPI_EncodeString(char* destination, const char* source, int32_t size)
{
    return RunExport([&] {
        if (size <= kDigestLength)
            throw EException("TaviAPI_EncodeString: Destination buffer too small.", 0, 0);
        TMD5Result digest;
        MD5Text(digest, source);
        std::snprintf(destination, static_cast<size_t>(size), "%s", digest.Text);
    });
}

bool TaviAPI_FreePointer(void* block)
{
    return RunExport([&] { delete[] static_cast<uint8_t*>(block); });
}

bool TaviAPI_FreeArray(void* block)
{
    return RunExport([&] { delete[] static_cast<uint8_t*>(block); });
}

bool TaviAPI_EncodeDateTime(TaviAPI_TimeStamp* stamp, int32_t year, int32_t month, int32_t day, int32_t hour,
                            int32_t minute, int32_t second, int32_t millisecond)
{
    return RunExport([&] {
        TQsmSystemTime broken;
        broken.Year = static_cast<uint32_t>(year);
        broken.Month = static_cast<uint32_t>(month);
        broken.Day = static_cast<uint32_t>(day);
        broken.Hour = static_cast<uint32_t>(hour);
        broken.Minute = static_cast<uint32_t>(minute);
        broken.Second = static_cast<uint32_t>(second);
        broken.Millisecond = static_cast<uint32_t>(millisecond);
        TQsmNativeDateTime result;
        BrokenDownToTimeStamp(broken, result);  // an invalid value gives (0, 0)
        stamp->Time = result.Time;
        stamp->Date = result.Date;
    });
}

bool TaviAPI_DecodeDateTime(int32_t time, int32_t date, int16_t* year, int16_t* month, int16_t* day, int16_t* hour,
                            int16_t* minute, int16_t* second, int16_t* millisecond)
{
    return RunExport([&] {
        const TQsmSystemTime broken = TimeStampToBrokenDown(TQsmNativeDateTime{time, date});
        *year = static_cast<int16_t>(broken.Year);
        *month = static_cast<int16_t>(broken.Month);
        *day = static_cast<int16_t>(broken.Day);
        *hour = static_cast<int16_t>(broken.Hour);
        *minute = static_cast<int16_t>(broken.Minute);
        *second = static_cast<int16_t>(broken.Second);
        *millisecond = static_cast<int16_t>(broken.Millisecond);
    });
}

}  // extern "C"
