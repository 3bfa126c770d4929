// The library is built without the two foreign action libraries: an embedded
// action of theirs can be neither built from nor stored into a buffer, so such
// a buffer is marked not ok.
#include "messages/foreign_action_library.h"

namespace TaviAPI_Namespace {

namespace {

TForeignActionHandle NoCreate(const void*, int32_t, int32_t, int32_t* used)
{
    if (used != nullptr)
        *used = 0;
    return nullptr;
}
bool NoStore(TForeignActionHandle, void*, int32_t, int32_t* written)
{
    if (written != nullptr)
        *written = 0;
    return false;
}
TForeignActionHandle NoCreateText(const char*, int32_t, int32_t, int32_t, int32_t* used)
{
    if (used != nullptr)
        *used = 0;
    return nullptr;
}
bool NoStoreText(TForeignActionHandle, char*, int32_t, int32_t, int32_t, int32_t* written)
{
    if (written != nullptr)
        *written = 0;
    return false;
}
bool NoInt(TForeignActionHandle, int32_t*) { return false; }
bool NoRecord(TForeignActionHandle, void** record)
{
    if (record != nullptr)
        *record = nullptr;
    return false;
}
bool NoClose(TForeignActionHandle) { return true; }

const TForeignActionLibrary kStubLibrary = {
    NoCreate, NoStore, NoCreateText, NoStoreText, NoInt, NoInt, NoRecord, NoRecord, NoRecord, NoRecord, NoInt, NoClose,
};

}  // namespace

const TForeignActionLibrary* MrvActionLibrary() { return &kStubLibrary; }

const TForeignActionLibrary* PlxActionLibrary() { return &kStubLibrary; }

}  // namespace TaviAPI_Namespace
