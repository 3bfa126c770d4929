// The stand-in's catalogue texts in their two modes, the texts its users
// installed, and the record of catalogue calls that the test hooks hand out.
#include <deque>
#include <map>
#include <tuple>
#include <unordered_map>

#include "mrv_model.h"

namespace mrv {
namespace {

// The display name and the description installed for one mode of an entry.
struct Installed {
    bool set = false;
    Text display{};
    Text description{};
};

struct EntryTexts {
    Installed modes[2];  // native, translated
};

using Key = std::tuple<int32_t, int32_t, int32_t>;

std::mutex g_textLock;
bool g_translated = false;
std::map<Key, EntryTexts> g_installed;
// Every text ever installed, in both forms; entries are never removed, so
// the records' pointers stay valid while the library is loaded. The same text
// is kept once.
std::unordered_map<std::u16string, std::string> g_pool;

constexpr size_t kKeptCalls = 1 << 16;
std::deque<std::string> g_calls;
std::string g_handedOut;

Key KeyOf(const EntryKey& entry) { return {static_cast<int32_t>(entry.kind), entry.first, entry.second}; }

Text Intern(const char16_t* text) {
    std::u16string wide;
    for (; text != nullptr && *text != 0; ++text) wide += *text;
    auto it = g_pool.find(wide);
    if (it == g_pool.end()) {
        std::string utf8 = ToUtf8(wide);
        it = g_pool.emplace(std::move(wide), std::move(utf8)).first;
    }
    return Text{it->second.c_str(), it->first.c_str()};
}

void AddCall(std::string line) {
    if (g_calls.size() >= kKeptCalls) g_calls.pop_front();
    g_calls.push_back(std::move(line));
}

}  // namespace

std::mutex& TextLock() { return g_textLock; }

Names TextsOf(const EntryKey& entry, const Names& own) {
    Names names = own;
    auto it = g_installed.find(KeyOf(entry));
    if (it != g_installed.end()) {
        const Installed& mode = it->second.modes[g_translated ? 1 : 0];
        if (mode.set) {
            names.display = mode.display;
            names.description = mode.description;
        }
    }
    return names;
}

void InstallTexts(const EntryKey& entry, const char16_t* display, const char16_t* description) {
    Installed& mode = g_installed[KeyOf(entry)].modes[g_translated ? 1 : 0];
    mode.display = Intern(display);
    mode.description = Intern(description);
    mode.set = true;
}

void LogCall(const char* call, std::initializer_list<int64_t> arguments) {
    std::string line = call;
    for (int64_t argument : arguments) line += ' ' + std::to_string(argument);
    AddCall(std::move(line));
}

}  // namespace mrv

using namespace mrv;

extern "C" {

void MrvAct_SetNativeTranslation(bool translated) {
    std::lock_guard<std::mutex> lock(g_textLock);
    LogCall("MrvAct_SetNativeTranslation", {translated ? 1 : 0});
    g_translated = translated;
}

bool MrvActTest_NativeTranslation(void) {
    std::lock_guard<std::mutex> lock(g_textLock);
    return g_translated;
}

const char* MrvActTest_CallLog(void) {
    std::lock_guard<std::mutex> lock(g_textLock);
    g_handedOut.clear();
    for (const std::string& line : g_calls) g_handedOut += line + '\n';
    return g_handedOut.c_str();
}

void MrvActTest_ClearCallLog(void) {
    std::lock_guard<std::mutex> lock(g_textLock);
    g_calls.clear();
}

void MrvActTest_ResetTexts(void) {
    std::lock_guard<std::mutex> lock(g_textLock);
    g_installed.clear();
    g_translated = false;
}

void MrvActTest_AddCallLogLine(const char* line) {
    std::lock_guard<std::mutex> lock(g_textLock);
    AddCall(line != nullptr ? line : "");
}

}  // extern "C"
