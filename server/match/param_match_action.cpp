/*
 * Implements one table-driven template class for many action types: the TMatchTypeInfo gives the
 * parameters, a reader for the action class and a builder. Values and fixed flags lie in two
 * vectors that run parallel to the parameter table, so one index addresses all three. They are
 * filled from a saved node by LoadParams or from a live action by TakeAll. Match then compares
 * only the fixed parameters, while CreateAction lets the open ones follow the trigger through
 * ChooseValues and passes the result to the builder.
 */
#include "server/match/param_match_action.h"

#include <cstring>

#include "server/match/dispatch_flags.h"
#include "server/match/match_values.h"
#include "setupmodel/registry.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::TActionDispatchInfo;

int64_t AskGetter(CAction& action, EMatchGetter getter) {
    switch (getter) {
    case EMatchGetter::None: return 0;
    case EMatchGetter::VideoInput: return action.GetVideoInput();
    case EMatchGetter::VideoOutput: return action.GetVideoOutput();
    case EMatchGetter::OutputContact: return action.GetOutputContact();
    case EMatchGetter::InputContact: return action.GetInputContact();
    case EMatchGetter::Value: return action.GetValue();
    case EMatchGetter::ID64: return action.GetID64();
    case EMatchGetter::EventTypeID: return action.GetEventTypeID();
    case EMatchGetter::EventID: return action.GetEventID();
    case EMatchGetter::AlarmTypeID: return action.GetAlarmTypeID();
    case EMatchGetter::AlarmID: return action.GetAlarmID();
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new getter lacks a case.
    return 0;
}

// The table entry is kept by reference and must outlive the template. Every parameter starts open,
// and Default sets only the number; the other members start empty or zero.
CParamMatchAction::CParamMatchAction(const TMatchTypeInfo& info)
    : CMatchAction(info.Category, info.TypeId),
      m_info(info),
      m_values(static_cast<size_t>(info.ParamCount)),
      m_fixed(static_cast<size_t>(info.ParamCount), false) {
    for (int32_t i = 0; i < info.ParamCount; ++i) m_values[i].Number = info.Params[i].Default;
}

TActionDispatchInfo* CParamMatchAction::GetDispatchInfo() const { return DispatchInfoOfType(GetTypeId()); }

// Saved names compare with regard to case here, unlike the string values in SameValue.
int32_t CParamMatchAction::IndexOf(const char* saved_name) const {
    for (int32_t i = 0; i < m_info.ParamCount; ++i) {
        if (std::strcmp(m_info.Params[i].SavedName, saved_name) == 0) return i;
    }
    return -1;
}

void CParamMatchAction::Save(TQsmRegNode& node) const {
    SaveBase(node);
    for (int32_t i = 0; i < m_info.ParamCount; ++i) {
        const char* name = m_info.Params[i].SavedName;
        const TMatchValue& v = m_values[i];
        switch (m_info.Params[i].Kind) {
        // Number is always 64 bits wide, so the cast both narrows it and selects the overload that
        // decides the saved type.
        case EMatchKind::Int32: WriteMatchValue(node, name, static_cast<int32_t>(v.Number)); break;
        case EMatchKind::Int64: WriteMatchValue(node, name, v.Number); break;
        case EMatchKind::Bool: WriteMatchValue(node, name, v.Number != 0); break;
        case EMatchKind::Int8: WriteMatchValue(node, name, static_cast<int8_t>(v.Number)); break;
        case EMatchKind::String: WriteMatchValue(node, name, v.Text); break;
        case EMatchKind::DateTime: WriteMatchValue(node, name, v.DateTime); break;
        case EMatchKind::Guid: WriteMatchValue(node, name, v.Guid); break;
        case EMatchKind::Block: WriteMatchValue(node, name, v.Block); break;
        }
        // The flag goes under the value's name with a leading dot, so "QsmInt1" has its flag in
        // ".QsmInt1". The cast settles on the bool overload whatever type vector<bool> hands out
        // for an element.
        WriteMatchValue(node, std::string(".") + name, static_cast<bool>(m_fixed[i]));
    }
}

namespace {

// Reads one value in its kind; false when missing or unreadable.
bool ReadValue(const TQsmRegNode& node, const TMatchParam& param, TMatchValue& v) {
    switch (param.Kind) {
    // The narrower kinds are read through a local of their own type, which selects the matching
    // reader, and are then widened with their sign: an int8 of -1 becomes a Number of -1.
    case EMatchKind::Int32: {
        int32_t x = 0;
        if (!ReadMatchValue(node, param.SavedName, x)) return false;
        v.Number = x;
        return true;
    }
    case EMatchKind::Int64: return ReadMatchValue(node, param.SavedName, v.Number);
    case EMatchKind::Bool: {
        bool x = false;
        if (!ReadMatchValue(node, param.SavedName, x)) return false;
        v.Number = x ? 1 : 0;
        return true;
    }
    case EMatchKind::Int8: {
        int8_t x = 0;
        if (!ReadMatchValue(node, param.SavedName, x)) return false;
        v.Number = x;
        return true;
    }
    case EMatchKind::String: return ReadMatchValue(node, param.SavedName, v.Text);
    case EMatchKind::DateTime: return ReadMatchValue(node, param.SavedName, v.DateTime);
    case EMatchKind::Guid: return ReadMatchValue(node, param.SavedName, v.Guid);
    case EMatchKind::Block: return ReadMatchValue(node, param.SavedName, v.Block);
    }
    return false;
}

// Numbers compare over all 64 bits whatever their kind, so both sides must hold the value in the
// same widened form.
bool SameValue(EMatchKind kind, const TMatchValue& a, const TMatchValue& b) {
    switch (kind) {
    case EMatchKind::Int32:
    case EMatchKind::Int64:
    case EMatchKind::Bool:
    case EMatchKind::Int8: return a.Number == b.Number;
    case EMatchKind::String: return SameTextIgnoringCase(a.Text, b.Text);
    case EMatchKind::DateTime: return a.DateTime.Time == b.DateTime.Time && a.DateTime.Date == b.DateTime.Date;
    case EMatchKind::Guid: return std::memcmp(a.Guid.Bytes, b.Guid.Bytes, sizeof a.Guid.Bytes) == 0;
    case EMatchKind::Block: return true;  // the data block never takes part
    }
    return false;
}

}  // namespace

void CParamMatchAction::LoadParams(const TQsmRegNode& node) {
    for (int32_t i = 0; i < m_info.ParamCount; ++i) {
        TMatchValue v = m_values[i];
        // A value that cannot be read also skips its flag, so in a new template that parameter
        // stays open instead of being fixed to its default.
        if (!ReadValue(node, m_info.Params[i], v)) continue;
        m_values[i] = std::move(v);
        bool fixed = false;
        // Read through a local because an element of vector<bool> cannot bind to a bool reference.
        if (node.ReadBool(std::string(".") + m_info.Params[i].SavedName, fixed)) m_fixed[i] = fixed;
    }
}

bool CParamMatchAction::TakeAll(CAction& action) {
    // Filled apart from m_values, so a refusal by ReadOwn leaves the template as it was.
    TMatchValues values(m_values.size());
    if (!m_info.ReadOwn(action, values)) return false;
    m_values = std::move(values);
    m_fixed.assign(m_fixed.size(), true);
    return true;
}

// With a first parameter fixed at 5 and a second one open at 7, an action with (5, 9) matches and
// one with (6, 7) does not. A template without parameters matches on the type id alone.
bool CParamMatchAction::Match(CAction* action) const {
    if (action == nullptr || action->GetTypeId() != GetTypeId()) return false;
    if (m_info.ParamCount == 0) return true;
    TMatchValues own(m_values.size());
    // An equal type id is not enough: ReadOwn also refuses an action object of another class.
    if (!m_info.ReadOwn(*action, own)) return false;
    for (int32_t i = 0; i < m_info.ParamCount; ++i) {
        if (m_fixed[i] && !SameValue(m_info.Params[i].Kind, m_values[i], own[i])) return false;
    }
    return true;
}

TMatchValues CParamMatchAction::ChooseValues(CAction* trigger) const {
    TMatchValues values = m_values;
    if (trigger == nullptr || m_info.ParamCount == 0) return values;
    TMatchValues own(m_values.size());
    // ReadOwn runs only when the ids are equal. If it refuses the object, the open parameters fall
    // back to the getters, as for a trigger of another type.
    const bool same_type = trigger->GetTypeId() == GetTypeId() && m_info.ReadOwn(*trigger, own);
    for (int32_t i = 0; i < m_info.ParamCount; ++i) {
        if (m_fixed[i]) continue;
        if (same_type) {
            // Moving is fine, since each element of own is used at most once.
            values[i] = std::move(own[i]);
        } else if (m_info.Params[i].FromOther != EMatchGetter::None) {
            int64_t answer = AskGetter(*trigger, m_info.Params[i].FromOther);
            // Keeps the low 32 bits, as an int32 parameter would: an answer of 4294967297 becomes
            // 1.
            if (m_info.Params[i].Kind == EMatchKind::Int32) answer = static_cast<int32_t>(answer);
            // Only Number is set, so a getter in the table has an effect only for the numeric
            // kinds.
            values[i].Number = answer;
        }
    }
    return values;
}

// The overrides in match_hooks.cpp also go through ChooseValues and Build, so a change to either
// step reaches them too.
CAction* CParamMatchAction::CreateAction(CAction* trigger) const { return m_info.Build(ChooseValues(trigger)); }
