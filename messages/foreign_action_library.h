// The calls of the two foreign action libraries that the message model uses:
// MrvActions (the recording product's, linked) and PlxActions (the platform's,
// loaded from the program's folder when present). Both have the same shape.
#pragma once

#include <cstdint>

#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

struct TForeignActionLibrary {
    // (data, bytes available, code or class filter, out used bytes) -> handle or null
    TForeignActionHandle (*CreateFromBinBuffer)(const void* data, int32_t available, int32_t code, int32_t* used);
    // (handle, area, room, out written bytes) -> success
    bool (*StoreToBinBuffer)(TForeignActionHandle handle, void* area, int32_t room, int32_t* written);
    // (text, characters available, code, flag, out used characters) -> handle or null
    TForeignActionHandle (*CreateFromTextBufferA)(const char* text, int32_t available, int32_t code, int32_t flag,
                                                  int32_t* used);
    // (handle, area, room, format flag, second flag, out written characters with the NUL) -> success
    bool (*StoreToTextBufferA)(TForeignActionHandle handle, char* area, int32_t room, int32_t format, int32_t flag,
                               int32_t* written);
    bool (*GetActionCode)(TForeignActionHandle handle, int32_t* code);
    bool (*GetActionClass)(TForeignActionHandle handle, int32_t* action_class);
    // Out: the action's resource record (its number: MrvRecordNumber or PlxRecordNumber), or null.
    bool (*GetVideoInput)(TForeignActionHandle handle, void** record);
    bool (*GetVideoOutput)(TForeignActionHandle handle, void** record);
    bool (*GetOutputContact)(TForeignActionHandle handle, void** record);
    bool (*GetInputContact)(TForeignActionHandle handle, void** record);
    bool (*GetGenericInt32Parameter)(TForeignActionHandle handle, int32_t* value);
    bool (*CloseHandle)(TForeignActionHandle handle);
};

// The action catalogue of a foreign library: its count call, its enumerate
// call (fills at most `count` records and answers how many it wrote), and the
// size of its records with the offset of the action code in them.
struct TForeignActionCatalogue {
    int32_t (*GetNumberOfActions)();
    int32_t (*EnumerateActions)(void* records, int32_t count);
    int32_t record_size;
    int32_t code_offset;
};

// The number of a resource record that a getter hands out: the recording
// product's record holds it in its fourth 32-bit word, the platform's record
// is a TMediaChannelID (the number at byte 16).
int32_t MrvRecordNumber(const void* record);
void SetMrvRecordNumber(void* record, int32_t number);
int32_t PlxRecordNumber(const void* record);

// The platform's action library file, loaded from the program's folder.
inline constexpr char kPlxActionsFile[] = "libPlxActions.so";

// The recording product's catalogue; always there.
const TForeignActionCatalogue* MrvActionCatalogue();
// The platform's catalogue from "libPlxActions.so" when the library is present
// and has both calls; null otherwise.
const TForeignActionCatalogue* PlxActionCatalogue();

// The recording product's library; always there.
const TForeignActionLibrary* MrvActionLibrary();
// The platform's library "libPlxActions.so" from the program's folder, loaded
// on first use; null when it is absent or lacks one of the calls.
const TForeignActionLibrary* PlxActionLibrary();

}  // namespace TaviAPI_Namespace
