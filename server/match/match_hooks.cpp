// The templates whose CreateAction departs from the common rule: a foreign
// viewer text output or custom action is first turned into the own action, and
// StartQsmEvent also takes its event name and first number from a CustomAction.
#include <string>

#include "messages/action_registry.h"
#include "messages/actions/actions.h"
#include "messages/foreign_actions.h"
#include "server/match/foreign_match_actions.h"
#include "server/match/match_templates.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::MRV_ACTION_TYPE_BASE;
using TaviAPI_Namespace::PLAVIK_ACTION_TYPE_BASE;

namespace {

constexpr int32_t kMrvViewerTextCode = 240;
constexpr int32_t kPlxViewerTextCode = 1240;
constexpr int32_t kMrvCustomCode = 8;
constexpr int32_t kPlxCustomCode = 1008;

// Holds one message and releases it when it goes out of scope.
class TMAClearHalcyraAction {
public:
    TMAClearHalcyraAction() = default;
    ~TMAClearHalcyraAction() {
        if (m_action != nullptr) m_action->Release();
    }
    TMAClearHalcyraAction(const TMAClearHalcyraAction&) = delete;
    TMAClearHalcyraAction& operator=(const TMAClearHalcyraAction&) = delete;

    void Hold(CAction* action) { m_action = action; }
    CAction* Get() const { return m_action; }

private:
    CAction* m_action = nullptr;
};

// The library and handle of a wrapped action whose type is the recording
// product's mrv_code or the platform's plx_code; false for any other action.
bool ForeignOfCode(CAction& trigger, int32_t mrv_code, int32_t plx_code, const TForeignMatchLibrary*& library,
                   void*& handle) {
    const int32_t type_id = trigger.GetTypeId();
    const TForeignMatchFamily* family = nullptr;
    if (type_id == MRV_ACTION_TYPE_BASE + mrv_code) family = &kMrvMatchFamily;
    if (type_id == PLAVIK_ACTION_TYPE_BASE + plx_code) family = &kPlavikMatchFamily;
    if (family == nullptr) return false;
    std::string server;
    handle = nullptr;
    family->Unwrap(trigger, server, handle);
    library = family->Library();
    return true;
}

bool AnyOpen(const CParamMatchAction& match) {
    for (int32_t i = 0; i < match.ParamCount(); ++i) {
        if (!match.IsFixed(i)) return true;
    }
    return false;
}

// The own action that translate builds from a wrapped foreign action of the
// given codes (library null when the wrapper holds no handle); null when the
// trigger is no such action or every parameter of the template is fixed.
template <class Translate>
CAction* Translated(const CParamMatchAction& match, CAction* trigger, int32_t mrv_code, int32_t plx_code,
                    Translate&& translate) {
    const TForeignMatchLibrary* library = nullptr;
    void* handle = nullptr;
    if (trigger == nullptr || !AnyOpen(match) || !ForeignOfCode(*trigger, mrv_code, plx_code, library, handle)) {
        return nullptr;
    }
    return translate(handle != nullptr ? library : nullptr, handle);
}

}  // namespace

CAction* CMAVideoTextOut::CreateAction(CAction* trigger) const {
    TMAClearHalcyraAction replaced;
    replaced.Hold(Translated(*this, trigger, kMrvViewerTextCode, kPlxViewerTextCode,
                             [](const TForeignMatchLibrary* library, void* handle) -> CAction* {
                                 TForeignResourceRecord viewer{0, u"", 0};
                                 const char16_t* text = nullptr;
                                 if (library != nullptr) library->DecodeViewerTextOutput(handle, &viewer, &text);
                                 return new TaviAPI_Namespace::CActVideoTextOut(viewer.number,
                                                                                TextOfWide(text).c_str());
                             }));
    return Info().Build(ChooseValues(replaced.Get() != nullptr ? replaced.Get() : trigger));
}

CAction* CMACustomAction::CreateAction(CAction* trigger) const {
    TMAClearHalcyraAction replaced;
    replaced.Hold(Translated(*this, trigger, kMrvCustomCode, kPlxCustomCode,
                             [](const TForeignMatchLibrary* library, void* handle) -> CAction* {
                                 int64_t number = 0;
                                 const char16_t* text = nullptr;
                                 if (library != nullptr) library->DecodeCustomAction(handle, &number, &text);
                                 // The own CustomAction's number has 32 bits.
                                 return new TaviAPI_Namespace::CActCustomAction(static_cast<int32_t>(number),
                                                                                TextOfWide(text).c_str());
                             }));
    return Info().Build(ChooseValues(replaced.Get() != nullptr ? replaced.Get() : trigger));
}
CAction* CMAStartQsmEvent::CreateAction(CAction* trigger) const {
    TMatchValues values = ChooseValues(trigger);
    auto* custom = trigger != nullptr ? dynamic_cast<TaviAPI_Namespace::CActCustomAction*>(trigger) : nullptr;
    if (custom != nullptr) {
        const int32_t name = IndexOf("QsmEventName");
        const int32_t number = IndexOf("QsmInt1");
        if (!IsFixed(name)) values[name].Text = custom->CustomText();
        if (!IsFixed(number)) values[number].Number = static_cast<int64_t>(custom->CustomInt());
    }
    return Info().Build(values);
}
