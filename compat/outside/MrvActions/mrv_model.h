// The stand-in's inner model, shared by its sources: the catalogue's kinds,
// the open actions with their typed parameter values, and the two forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "mrv_actions.h"

namespace mrv {

// What a parameter stands for; the getters, the create and decode calls and a
// template's trigger find parameters by it.
enum Role : int32_t {
    NO_ROLE = 0,
    VIDEO_INPUT = 1,
    VIDEO_OUTPUT = 2,
    OUTPUT_CONTACT = 3,
    INPUT_CONTACT = 4,
    GENERIC = 5,
    TEXT = 6,
    EVENT_ID = 7,
    EVENT_TYPE = 8,
    FOREIGN_KEY = 9,
};

constexpr int32_t kMaxParams = 15;
// The longest text that a create call or the text form takes, in units or bytes.
constexpr size_t kMaxText = 4096;

// A catalogue text in both forms (UTF-8 and UTF-16).
struct Text {
    const char* a;
    const char16_t* w;
};
#define MRV_TEXT(s) ::mrv::Text{s, u"" s}

struct Names {
    Text name;
    Text display;
    Text description;
};

struct ParamKind {
    Role role;
    int32_t type;
    Names names;
};

struct ActionKind {
    int32_t code;
    int32_t action_class;
    Names names;
    int32_t count;
    Role roles[kMaxParams];
    // Parameters of their own (count of them); null: those of the roles.
    const ParamKind* typed;
};

const ActionKind* FindCode(int32_t code);
const ActionKind* FindName(const char* name, size_t length);
// The catalogue's parameter i of kind.
const ParamKind& Param(const ActionKind& kind, int32_t i);

// One parameter's value. The first four words are what the resource getters
// hand out.
struct ParamRecord {
    int32_t role;
    int32_t type;
    int32_t reserved;
    int32_t number;       // Int32, enumerations, a media channel's number
    int64_t id;           // Int64, Int16x4, an event type's or media channel's id
    double real;          // Double
    uint8_t bytes[16];    // date and time (8 bytes), GUID, a resource's GUID
    bool flag;            // Bool
    bool null_text;       // the text is a null text (stored with count 0)
    std::string ansi;     // String: the bytes
    std::u16string text;  // WideString, EntryList, a compound value's name
    bool fixed;           // present: given in an action, fixed in a template
};

static_assert(offsetof(ParamRecord, number) == 12, "the number is the record's fourth word");

struct Action {
    const ActionKind* kind;
    ParamRecord params[kMaxParams];
    bool match;  // a match template
    int32_t refs;
    std::u16string description;  // a template's
};

// The lock over every open action.
std::mutex& Lock();
// Opens a new action (null stays null) with one reference.
Action* Register(Action* action);
// The open action behind a handle, or null. The caller holds Lock().
Action* Open(MRVACTIONHANDLE handle);
// A new action of kind, every parameter present with its type's zero value
// (texts null), not yet open.
Action* Blank(const ActionKind* kind);

// Texts: invalid sequences and lone surrogates become U+FFFD.
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const char* p, size_t n);
// A caller's text, cut to kMaxText; null stays a null text.
void SetText(ParamRecord& record, const char16_t* text);

// The binary form (see mrv_actions.h).
std::string BinaryForm(const Action& action);
// One action of the binary form at p, not yet open (a template with `match`);
// `read` gets its length. Null when the bytes hold none.
Action* ReadBinary(const uint8_t* p, size_t available, bool match, size_t& read);

// The text form (see mrv_actions.h).
std::string TextForm(const Action& action);
// One action of the text form, not yet open; `read` gets the bytes read.
Action* ReadText(const char* text, size_t length, bool match, size_t& read);

// ---- the catalogue's texts (mrv_texts.cpp) ----

// A catalogue entry whose display name and description its users may replace:
// a class (its code), an action (its code), a parameter (action code, index),
// an enumeration value (its index among the values), the match template's
// description, the event description, an event field (its index).
enum class EntryKind : int32_t { CLASS, ACTION, PARAMETER, ENUM_VALUE, DESCRIPTION, EVENT, EVENT_FIELD };
struct EntryKey {
    EntryKind kind;
    int32_t first = 0;
    int32_t second = 0;
};

// The lock of the texts and of the call log; the calls below need it held.
std::mutex& TextLock();
// The entry's names with the display name and description installed for the
// mode in force, where some were; own's otherwise.
Names TextsOf(const EntryKey& entry, const Names& own);
// Copies the texts (null: empty) into the mode in force.
void InstallTexts(const EntryKey& entry, const char16_t* display, const char16_t* description);
// One line of the call log: the call's name and its arguments in decimal.
void LogCall(const char* call, std::initializer_list<int64_t> arguments = {});

// The test hooks' records of call arguments: at most capacity of them into
// out; their number. The caller holds Lock().
int32_t CopyKept(const std::vector<int32_t>& kept, int32_t* out, int32_t capacity);

// Whether a fixed parameter of a template takes the action's value.
bool SameValue(const ParamRecord& fixed, const ParamRecord& value);

}  // namespace mrv
