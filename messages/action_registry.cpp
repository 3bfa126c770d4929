/*
 * Maps action names and type ids to their entries and builds actions and activities from a
 * transfer buffer. The index is filled from the generated catalogue on first use and takes
 * run-time types afterwards, under a lock that lets lookups run side by side. Both factories go
 * the same way: read the type, enter the parameters, call the reader of the type, then finish the
 * read; a step that fails sets an error code. Log and dispatch settings live in a separate sorted
 * table that registration does not touch.
 */
#include "messages/action_registry.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "base/debug_out.h"
#include "messages/actions/act_time_ranges.h"
#include "messages/foreign_actions.h"
#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

namespace {

const char kUnknownActionName[] = "@UnknownAction";
const char kMrvActionName[] = "MrvAction";
const char kPlavikActionName[] = "PlavikAction";

std::string UpperCase(const char* text) {
    std::string upper(text);
    // toupper is undefined for negative values other than EOF, so the character goes through
    // unsigned char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The name table: the catalogue plus the types registered at run time.
class CActionTypeIndex {
public:
    static CActionTypeIndex& Get() {
        // Built at the first call, which C++ runs once even when threads race for it, so no lookup
        // sees a half-filled table.
        static CActionTypeIndex index;
        return index;
    }

    bool Add(const TActionTypeInfo* info) {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        return AddLocked(info);
    }

    const TActionTypeInfo* Find(int32_t type_id) const {
        // The range check keeps the array access below in bounds; ids from 4096 up also end here.
        if (type_id < 1 || type_id > ACTION_TYPE_ID_MAX) return nullptr;
        std::shared_lock<std::shared_mutex> lock(m_lock);
        return m_by_id[type_id];
    }

    int32_t FindName(const char* name) const {
        std::string key = UpperCase(name);
        std::shared_lock<std::shared_mutex> lock(m_lock);
        auto it = m_by_name.find(key);
        return it != m_by_name.end() ? it->second : 0;
    }

private:
    CActionTypeIndex() {
        for (int32_t i = 0; i < g_ActionCatalogueCount; ++i) {
            // No lock is needed, as other threads cannot reach the object before its constructor
            // ends. A refused entry is reported and the rest still load.
            if (!AddLocked(&g_ActionCatalogue[i])) {
                DebugOutError("action catalogue: entry %d (type id %d) refused\n", i, g_ActionCatalogue[i].TypeId);
            }
        }
    }

    // The caller holds the lock exclusively or is the constructor. Every check comes before the
    // first write, so a refused entry leaves both tables unchanged.
    bool AddLocked(const TActionTypeInfo* info) {
        if (info == nullptr || info->TypeId < 1 || info->TypeId > ACTION_TYPE_ID_MAX || info->Name == nullptr ||
            info->Name[0] != '@' || info->Name[1] == '\0' || m_by_id[info->TypeId] != nullptr) {
            return false;
        }
        // Keys drop the "@" and the letter case: "@CrossSwitch" is stored as "CROSSSWITCH".
        std::string key = UpperCase(info->Name + 1);
        // ActionTypeFromName answers these two names before it asks the index, so a type
        // registered under one could not be found by name.
        if (key == UpperCase(kMrvActionName) || key == UpperCase(kPlavikActionName) || m_by_name.count(key) != 0) {
            return false;
        }
        m_by_id[info->TypeId] = info;
        m_by_name.emplace(std::move(key), info->TypeId);
        return true;
    }

    mutable std::shared_mutex m_lock;
    // One slot more than the highest id, so that an id is its own index; slot 0 stays null.
    const TActionTypeInfo* m_by_id[ACTION_TYPE_ID_MAX + 1] = {};
    std::unordered_map<std::string, int32_t> m_by_name;
};

// The type id at the buffer: the binary id, or the id of the text name (an
// activity's "@" dropped unexamined). False when nothing could be read.
bool ReadTypeId(CTaviTransferBuffer& buffer, bool activity, int32_t& type_id) {
    if (!buffer.IsText()) return buffer.ReadActionType(type_id);
    char name[TAVI_NAME_CAPACITY];
    if (!buffer.ReadName(name, sizeof name)) return false;
    // An unknown name gives id 0 and still counts as read; the factory refuses it later, when no
    // entry is found.
    type_id = ActionTypeFromName(activity ? name + 1 : name);
    return true;
}

// The settings records of a generated type id, or null.
const TActionTypeSettings* FindSettings(int32_t type_id) {
    const TActionTypeSettings* end = g_ActionTypeSettings + g_ActionTypeSettingsCount;
    // The search needs the table sorted by id. It stops at the first id not below the wanted one,
    // which may be a larger one, hence the equality test.
    const TActionTypeSettings* it = std::lower_bound(
        g_ActionTypeSettings, end, type_id, [](const TActionTypeSettings& s, int32_t id) { return s.TypeId < id; });
    return it != end && it->TypeId == type_id ? it : nullptr;
}

}  // namespace

bool RegisterActionType(const TActionTypeInfo* info) { return CActionTypeIndex::Get().Add(info); }

const TActionTypeInfo* FindActionType(int32_t type_id) { return CActionTypeIndex::Get().Find(type_id); }

int32_t ActionTypeFromName(const char* name) {
    if (name == nullptr) return 0;
    if (strcasecmp(name, kMrvActionName) == 0) return MRV_ACTION_TYPE_BASE;
    if (strcasecmp(name, kPlavikActionName) == 0) return PLAVIK_ACTION_TYPE_BASE;
    return CActionTypeIndex::Get().FindName(name);
}

const char* ActionNameFromType(int32_t type_id) {
    const TActionTypeInfo* info = FindActionType(type_id);
    return info != nullptr ? info->Name : kUnknownActionName;
}

CAction* CreateActionFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    int32_t type_id = 0;
    if (!ReadTypeId(buffer, false, type_id)) {
        error = TAVI_ERR_ACTION_TYPE;
        return nullptr;
    }
    if (!buffer.ReadParamsBegin()) {
        error = TAVI_ERR_PARAMETER;
        return nullptr;
    }
    CAction* action = nullptr;
    const TActionTypeInfo* info = nullptr;
    // These ids lie above the index, so they must be sorted out before the lookup. The text name
    // "MrvAction" arrives here as 4096.
    if (type_id >= MRV_ACTION_TYPE_BASE && type_id < PLAVIK_ACTION_TYPE_BASE) {
        action = CActMrvAction::ReadParameters(buffer);
    } else if (type_id >= PLAVIK_ACTION_TYPE_BASE) {
        action = CActPlavikAction::ReadParameters(buffer);
    } else if ((info = FindActionType(type_id)) != nullptr && info->ReadAction != nullptr) {
        action = info->ReadAction(buffer);
    } else {
        error = TAVI_ERR_ACTION_TYPE;
        return nullptr;
    }
    if (action == nullptr) {
        error = TAVI_ERR_PARAMETER;
        return nullptr;
    }
    return static_cast<CAction*>(FinishMessageRead(action, buffer, error, used));
}

CActivity* CreateActivityFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    int32_t type_id = 0;
    if (!ReadTypeId(buffer, true, type_id)) {
        error = TAVI_ERR_ACTION_TYPE;
        return nullptr;
    }
    if (!buffer.ReadParamsBegin()) {
        error = TAVI_ERR_PARAMETER;
        return nullptr;
    }
    // Looked up after the parameters were entered, so a missing parameter start is reported before
    // an unknown type. Ids from 4096 up find no entry here.
    const TActionTypeInfo* info = FindActionType(type_id);
    if (info == nullptr || info->ReadActivity == nullptr) {
        error = TAVI_ERR_ACTIVITY_TYPE;
        return nullptr;
    }
    CActivity* activity = info->ReadActivity(buffer);
    if (activity == nullptr) {
        error = TAVI_ERR_PARAMETER;
        return nullptr;
    }
    return static_cast<CActivity*>(FinishMessageRead(activity, buffer, error, used));
}

void SetActionLogInfo(int32_t type_id, const TActionLogInfo& info) {
    // Tested from the highest base down: 8200 goes to the first branch, 4100 to the second, 4095
    // to the table search, which finds nothing.
    if (type_id >= PLAVIK_ACTION_TYPE_BASE) {
        CActPlavikAction::SetLogInfo(type_id, info);
    } else if (type_id >= MRV_ACTION_TYPE_BASE) {
        CActMrvAction::SetLogInfo(type_id, info);
    } else {
        const TActionTypeSettings* settings = FindSettings(type_id);
        if (settings != nullptr) *settings->LogInfo = info;
    }
}

TActionLogInfo GetActionTypeLogInfo(int32_t type_id) {
    const TActionTypeSettings* settings = FindSettings(type_id);
    return settings != nullptr ? *settings->LogInfo : TActionLogInfo{};
}

TActionDispatchInfo* GetActionDispatchInfo(int32_t type_id) {
    const TActionTypeSettings* settings = FindSettings(type_id);
    return settings != nullptr ? settings->DispatchInfo : nullptr;
}

void ResetActionDispatchInfo() {
    for (int32_t i = 0; i < g_ActionTypeSettingsCount; ++i) {
        *g_ActionTypeSettings[i].DispatchInfo = TActionDispatchInfo{false, false, false};
    }
    // Must follow the loop, which has just cleared this record too.
    CActTimeRangeStarted::s_DispatchInfo.ToEventHandler = true;
    CActTimeRangeStarted::s_DispatchInfo.ToAlarmHandler = true;
}

}  // namespace TaviAPI_Namespace
