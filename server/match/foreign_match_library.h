// The calls of the two foreign action libraries that the match templates make:
// MrvActions (the recording product's, linked) and PlxActions (the platform's,
// loaded from the program's folder when present). Both offer the same calls.
#pragma once

#include <cstdint>

#include "mrv_actions.h"

// A viewer or resource record: id, UTF-16 name (may be null), number. Both
// libraries take the same record.
using TForeignResourceRecord = MrvResourceRecord;

struct TForeignMatchLibrary {
    // A match template from its text form, or null.
    void* (*CreateFromTextBufferA)(const char* text, int32_t length, int32_t mode, int32_t flag, int32_t* position);
    bool (*StoreToTextBufferA)(void* handle, char* buffer, int32_t size, int32_t format, int32_t flag,
                               int32_t* written);
    bool (*MatchGetActionCode)(void* match, int32_t* code);
    bool (*MatchGetActionClass)(void* match, int32_t* action_class);
    bool (*Matches)(void* match, void* action, bool* matches);
    bool (*CreateActionFromTemplate)(void* match, void* trigger, void** action);
    bool (*CreateMatchActionFromTemplate)(void* action, void** match);
    bool (*DuplicateHandle)(void* handle);
    bool (*CloseHandle)(void* handle);
    void* (*CreateCustomAction)(const int64_t* value, const char16_t* text);
    void* (*CreateViewerTextOutput)(const TForeignResourceRecord* viewer, const char16_t* text);
    void* (*CreateGenericAction)(const TForeignResourceRecord* video_input, const TForeignResourceRecord* video_output,
                                 const TForeignResourceRecord* input_contact,
                                 const TForeignResourceRecord* output_contact, int32_t value);
    bool (*DecodeViewerTextOutput)(void* action, TForeignResourceRecord* viewer, const char16_t** text);
    // The number as the platform's 64-bit value; the recording product's 32-bit
    // number comes through an adapter.
    bool (*DecodeCustomAction)(void* action, int64_t* value, const char16_t** text);
};

const TForeignMatchLibrary* MrvMatchLibrary();
// Null when "libPlxActions.so" is not beside the program or lacks a call.
const TForeignMatchLibrary* PlxMatchLibrary();
// Replaces the platform's library (null: back to the loaded one). For tests.
void SetPlxMatchLibrary(const TForeignMatchLibrary* library);
