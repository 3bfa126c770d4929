/*
 * Implements the match templates of wrapped foreign actions once for both families; a
 * TForeignMatchFamily table supplies what differs, such as the type id range, the saved names and
 * the library. A template owns a match handle, which Match and CreateAction pass to the family's
 * library together with the handle found in the action. An own action that triggers a foreign
 * template is first turned into a temporary foreign one. The library is fetched at the time of use
 * and may be null; then nothing matches and no action is created.
 */
#include "server/match/foreign_match_actions.h"

#include "compat/utf8.h"
#include "messages/actions/actions.h"
#include "messages/action_registry.h"
#include "messages/foreign_actions.h"
#include "server/match/dispatch_flags.h"
#include "server/match/match_values.h"
#include "setupmodel/registry.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::CActForeignAction;
using TaviAPI_Namespace::CActMrvAction;
using TaviAPI_Namespace::CActPlavikAction;
using TaviAPI_Namespace::MRV_ACTION_TYPE_BASE;
using TaviAPI_Namespace::PLAVIK_ACTION_TYPE_BASE;

namespace {

// The buffer of the saved text form.
constexpr int32_t kForeignTextBuffer = 2048;
// Type ids of the own actions that a foreign template turns into its family's kinds.
constexpr int32_t kCustomActionTypeId = 401;
constexpr int32_t kVideoTextOutTypeId = 105;

// Serves as the Unwrap entry of both families. On false, server and handle keep their former
// values, so callers preset handle to null. The callers treat the handle as still owned by the
// action: Match only uses it, and ForeignTrigger duplicates it before passing it on.
template <class Wrapper>
bool UnwrapAs(CAction& action, std::string& server, void*& handle) {
    auto* wrapped = dynamic_cast<Wrapper*>(&action);
    if (wrapped == nullptr) return false;
    server = wrapped->GetServerName();
    handle = wrapped->GetHandle();
    return true;
}

}  // namespace

// The range ends just below the next family's base, 8192 - 1 = 8191, so an id belongs to one
// family at most. Library is a function and not a table pointer because the platform's library can
// be absent or replaced at run time.
const TForeignMatchFamily kMrvMatchFamily = {
    MRV_ACTION_TYPE_BASE,
    PLAVIK_ACTION_TYPE_BASE - 1,
    "MrvAction",
    "MrvServer",
    &MrvMatchLibrary,
    [](const std::string& server, void* handle) -> CAction* {
        return new CActMrvAction(server.c_str(), handle, true);
    },
    &UnwrapAs<CActMrvAction>,
};

const TForeignMatchFamily kPlavikMatchFamily = {
    PLAVIK_ACTION_TYPE_BASE,
    INT32_MAX,
    "PlavikAction",
    "PlavikServer",
    &PlxMatchLibrary,
    [](const std::string& server, void* handle) -> CAction* {
        return new CActPlavikAction(server.c_str(), handle, true);
    },
    &UnwrapAs<CActPlavikAction>,
};

std::u16string WideOfText(const std::string& text) { return compat::Utf8ToUtf16(text); }

std::string TextOfWide(const char16_t* text) {
    // A string view must not be built from a null pointer, and a library may hand out a null text.
    if (text == nullptr) return {};
    return compat::Utf16ToUtf8(std::u16string_view(text));
}

// The family is kept by reference and must outlive the template, as the two global tables do. The
// base class starts with the family base for both ids, since the real ones are known only after
// the library has been asked.
CMAForeignAction::CMAForeignAction(const TForeignMatchFamily& family, std::string server, void* handle)
    : CMatchAction(family.Base, family.Base), m_family(family), m_server(std::move(server)), m_handle(handle) {
    const TForeignMatchLibrary* library = family.Library();
    int32_t code = 0;
    int32_t action_class = 0;
    if (handle != nullptr && library != nullptr) {
        if (!library->MatchGetActionCode(handle, &code)) code = 0;
        if (!library->MatchGetActionClass(handle, &action_class)) action_class = 0;
    }
    // Without a handle or library, or when a call fails, the offset is 0 and the plain base
    // remains. With base 4096, code 12 and class 3 the type id becomes 4108 and the category 4099.
    // The type id comes first here, unlike in the CMatchAction constructor.
    SetTypeAndCategory(family.Base + code, family.Base + action_class);
}

CMAForeignAction::~CMAForeignAction() {
    const TForeignMatchLibrary* library = m_family.Library();
    if (m_handle != nullptr && library != nullptr) library->CloseHandle(m_handle);
}

TaviAPI_Namespace::TActionDispatchInfo* CMAForeignAction::GetDispatchInfo() const {
    // Looked up by the base and not by the template's own type id, so that all templates of a
    // family share one record.
    return DispatchInfoOfType(m_family.Base);
}

void CMAForeignAction::Save(TQsmRegNode& node) const {
    SaveBase(node);
    WriteMatchValue(node, m_family.ServerValue, m_server);
    std::string text;
    const TForeignMatchLibrary* library = m_family.Library();
    if (m_handle != nullptr && library != nullptr) {
        char buffer[kForeignTextBuffer] = {};
        if (library->StoreToTextBufferA(m_handle, buffer, sizeof buffer, 0, 0, nullptr)) {
            // Guarantees a terminator for the conversion below, which takes at most 2047 bytes.
            buffer[sizeof buffer - 1] = 0;
            text = buffer;
        }
    }
    WriteMatchValue(node, m_family.ActionName, text);
}

bool CMAForeignAction::Match(CAction* action) const {
    const TForeignMatchLibrary* library = m_family.Library();
    // Only the family is compared here, not the exact type id; whether the kinds agree is left to
    // the library.
    if (m_handle == nullptr || library == nullptr || action == nullptr || !IsOfFamily(action->GetTypeId())) {
        return false;
    }
    std::string server;
    void* handle = nullptr;
    if (!m_family.Unwrap(*action, server, handle)) return false;
    if (!m_server.empty() && !SameTextIgnoringCase(m_server, server)) return false;
    bool matches = false;
    // The return value tells only whether the call worked, the answer is in matches; both must be
    // true.
    return library->Matches(m_handle, handle, &matches) && matches;
}

// Tries the most specific form first: a handle of the same family, then the custom action and the
// viewer text, and last a generic action. An action of the other foreign family also ends up as a
// generic one.
void* CMAForeignAction::ForeignTrigger(const TForeignMatchLibrary& library, CAction& trigger) const {
    std::string server;
    void* handle = nullptr;
    if (IsOfFamily(trigger.GetTypeId()) && m_family.Unwrap(trigger, server, handle)) {
        // CreateAction closes whatever it gets from here, so a handle that belongs to the trigger
        // needs a reference of its own.
        if (handle != nullptr) library.DuplicateHandle(handle);
        return handle;
    }
    if (trigger.GetTypeId() == kCustomActionTypeId) {
        auto* custom = dynamic_cast<TaviAPI_Namespace::CActCustomAction*>(&trigger);
        if (custom != nullptr) {
            const int64_t number = custom->CustomInt();
            return library.CreateCustomAction(&number, WideOfText(custom->CustomText()).c_str());
        }
    }
    if (trigger.GetTypeId() == kVideoTextOutTypeId) {
        auto* text = dynamic_cast<TaviAPI_Namespace::CActVideoTextOut*>(&trigger);
        if (text != nullptr) {
            const TForeignResourceRecord viewer{0, u"", text->VideoOutput()};
            return library.CreateViewerTextOutput(&viewer, WideOfText(text->Text()).c_str());
        }
    }
    const TForeignResourceRecord input{0, u"", trigger.GetVideoInput()};
    const TForeignResourceRecord output{0, u"", trigger.GetVideoOutput()};
    const TForeignResourceRecord in_contact{0, u"", trigger.GetInputContact()};
    const TForeignResourceRecord out_contact{0, u"", trigger.GetOutputContact()};
    return library.CreateGenericAction(&input, &output, &in_contact, &out_contact, trigger.GetValue());
}

CAction* CMAForeignAction::CreateAction(CAction* trigger) const {
    const TForeignMatchLibrary* library = m_family.Library();
    if (m_handle == nullptr || library == nullptr) return nullptr;
    void* foreign = trigger != nullptr ? ForeignTrigger(*library, *trigger) : nullptr;
    void* created = nullptr;
    // Resetting the pointer keeps anything a failed call may have left in it from being wrapped.
    if (!library->CreateActionFromTemplate(m_handle, foreign, &created)) created = nullptr;
    // Closed only after the library has read the trigger, and on failure too, because the
    // reference is owned here.
    if (foreign != nullptr) library->CloseHandle(foreign);
    return m_family.Wrap(m_server, created);
}
