// CAction and CActivity: the bases of the action classes (kind 1) and of the
// activity classes (kind 2), the translator TConvertToGlobal and the per-type
// log records.
//
// What a generated type <Name> with type id ID and category CAT provides
// (namespace TaviAPI_Namespace):
//
//   class CAct<Name> : public CAction {
//     CAct<Name>(<parameters in wire order>)       : CAction(CAT, ID), fields...
//                                                    (strings as std::string copies)
//     bool Write(CTaviTransferBuffer& b, int32_t& error, int32_t& used) override {
//         WriteStart(b);                           // type id or name, then "("
//         b.Write<Type>Param(field); ...           // wire order; the none type:
//                                                  // b.WriteNothing()
//         return FinishWrite(b, error, used);      // ")" and the ok test
//     }
//     plus GetName, the accessors of the catalogue (GetVideoInput, SetVideoInput,
//     GetValue, GetID64, GetText, GetDataBlock, ...), the class flags (IsCommand,
//     IsConsumedByServer, ...), GetResourceKind, and GetLogInfo/GetDispatchInfo
//     answering from the class's static records s_LogInfo and s_DispatchInfo.
//   };
//   class CAty<Name> : public CActivity {
//     CAty<Name>(<activity parameters>)            : CActivity(CAT, ID), fields...
//     bool Write(...) override                     // as above (WriteStart writes "@<Name>")
//     CAction* CreateAction(TConvertToGlobal& t) override {
//         return GuardedCreateAction([&]() -> CAction* {
//             return new CAct<Name>(t.ToGlobalVideoInput(m_VideoInput), ...);
//         });
//     }
//   };
//
// Reading: one function per class, of the types TReadActionFn / TReadActivityFn
// (action_registry.h). It is called after "(" and reads the parameters with the
// Read<Type>Param operations in wire order, testing every result (strings into
// std::string with capacity TAVI_STRING_CAPACITY, the none type with
// b.ReadNothing()); when a read fails it returns nullptr before constructing
// anything, else `new CAct<Name>(values...)`. The factory reads ")" itself.
//
// Registration: one TActionTypeInfo per type in the catalogue table
// g_ActionCatalogue (action_registry.h), sorted by type id.
#pragma once

#include <cstdint>

#include "messages/tavi_message.h"

namespace TaviAPI_Namespace {

// Resource kinds of GetResourceKind.
constexpr int32_t RESOURCE_KIND_NONE = 1;
constexpr int32_t RESOURCE_KIND_VIDEO_INPUT = 2;
constexpr int32_t RESOURCE_KIND_VIDEO_OUTPUT = 3;
constexpr int32_t RESOURCE_KIND_INPUT_CONTACT = 4;
constexpr int32_t RESOURCE_KIND_OUTPUT_CONTACT = 5;
constexpr int32_t RESOURCE_KIND_VIDEO_SENSOR = 6;
constexpr int32_t RESOURCE_KIND_PTZ_HEAD = 7;
constexpr int32_t RESOURCE_KIND_MONITOR_GROUP = 8;
constexpr int32_t RESOURCE_KIND_MRV_ACTION = 9;
constexpr int32_t RESOURCE_KIND_ILLUMINATOR = 10;
constexpr int32_t RESOURCE_KIND_PLAVIK_ACTION = 11;

// Per-type log settings, set from the setup ("DB", "User", "Com"): log the
// action in the action database, pass it to the logged-in operators, pass it
// to the logged-in TaviCom interfaces. All true until a setup sets them.
struct TActionLogInfo {
    bool DB = true;
    bool User = true;
    bool Com = true;
};

// Per-type dispatch settings: whether anything of the running setup listens to
// the type. All true until the first recomputation.
struct TActionDispatchInfo {
    bool ToEventHandler = true;
    bool ToAlarmHandler = true;
    bool ToMappingRules = true;
};

// The switch that "VSSetArmed" answers to IsConsumedByServer: on from the
// start; the housekeeping sets it from the server option EnableVSSetArmed.
void SetVSSetArmedConsumed(bool on);
bool IsVSSetArmedConsumed();

// Context of the actions whose names end in "MSG": never encoded, all zero after
// decoding.
struct TMessageContext {
    int64_t Time;  // milliseconds since 0001-01-01 00:00 local time; 0: none
    int64_t AlarmID;
    int32_t AlarmTypeID;
    int64_t EventID;
    int32_t EventTypeID;
};

// Translator of a device interface: local resource numbers to global ones. An
// operation that cannot convert throws.
class TConvertToGlobal {
public:
    virtual ~TConvertToGlobal() = default;
    virtual int32_t ToGlobalOutputContact(int32_t segment, int32_t contact) = 0;
    virtual int32_t ToGlobalInputContact(int32_t segment, int32_t contact) = 0;
    virtual int32_t ToGlobalVideoOutput(int32_t number) = 0;
    virtual int32_t ToGlobalVideoInput(int32_t number) = 0;
    virtual int32_t ToGlobalVideoSensor(int32_t camera, int32_t sensor) = 0;
};

class CAction : public CTaviMessage {
public:
    // Alarm context 0, time stamp now.
    CAction(int32_t category, int32_t type_id);
    ~CAction() override;

    int32_t GetCategory() const { return m_category; }
    int32_t GetTypeId() const { return m_type_id; }
    // Instance id of the alarm in whose handling the action was produced; 0: none.
    int64_t GetAlarmContext() const { return m_alarm_context; }
    void SetAlarmContext(int64_t alarm) { m_alarm_context = alarm; }

    bool IsDirect() const override { return GetRecipient() != 0; }
    // The text name ("CrossSwitch"); by default from the name table.
    virtual const char* GetName() const;

    virtual int32_t GetVideoInput() { return 0; }
    virtual int32_t GetVideoOutput() { return 0; }
    virtual int32_t GetOutputContact() { return 0; }
    virtual int32_t GetInputContact() { return 0; }
    virtual void SetVideoInput(int32_t) {}
    virtual void SetVideoOutput(int32_t) {}
    virtual void SetOutputContact(int32_t) {}
    virtual void SetInputContact(int32_t) {}
    // The type's main number (speed, position, tour, mode, period).
    virtual int32_t GetValue() { return 0; }
    // The user or client the action addresses or comes from.
    virtual int64_t GetID64() { return 0; }
    virtual int32_t GetInt32Reserved() { return 0; }
    virtual int64_t GetInt64Reserved() { return 0; }
    virtual int32_t GetEventTypeID() { return 0; }
    virtual int64_t GetEventID() { return 0; }
    virtual int32_t GetAlarmTypeID() { return 0; }
    virtual int64_t GetAlarmID() { return 0; }
    // Orders something rather than reports something.
    virtual bool IsCommand() { return false; }
    // Carried out by the server itself; after logging it goes to nobody else.
    virtual bool IsConsumedByServer() { return false; }
    // CrossSwitch and ClearVideoOutput.
    virtual bool IsPlainSwitch() { return false; }
    virtual bool ChangesVideoOutput() { return false; }
    // The resource kind by which the dispatcher routes the action; false when
    // the class has none.
    virtual bool GetResourceKind(int32_t& kind) {
        (void)kind;
        return false;
    }
    // The sender, or the second user of its session, needs the right "Special
    // actions"; the second form exempts device interfaces.
    virtual bool NeedsSpecialRight() { return false; }
    virtual bool NeedsSpecialRightUnlessInterface() { return false; }
    // The message context of the four "MSG" types (never encoded), else null.
    virtual TMessageContext* GetDataBlock() { return nullptr; }
    // The action's main text parameter, else null.
    virtual const char* GetText() { return nullptr; }
    // A copy of the type's log settings (all true for types without a record).
    virtual TActionLogInfo GetLogInfo();
    // The type's dispatch settings; the pointer lives as long as the program.
    virtual TActionDispatchInfo* GetDispatchInfo();

protected:
    // Binary: the type id; text: the name without "@". Then "(".
    void WriteStart(CTaviTransferBuffer& buffer);

private:
    int32_t m_category;
    int32_t m_type_id;
    int64_t m_alarm_context = 0;
};

class CActivity : public CTaviMessage {
public:
    // Time stamp now.
    CActivity(int32_t category, int32_t type_id);
    ~CActivity() override;

    int32_t GetCategory() const { return m_category; }
    int32_t GetTypeId() const { return m_type_id; }

    bool IsDirect() const override { return GetRecipient() != 0; }
    // The text name with "@" ("@CrossSwitch"); by default from the name table.
    virtual const char* GetName() const;
    // The action of the same type with global resource numbers, or null when a
    // number cannot be converted. The caller owns the one reference.
    virtual CAction* CreateAction(TConvertToGlobal& translator) = 0;

protected:
    // Binary: the type id; text: the name with "@". Then "(".
    void WriteStart(CTaviTransferBuffer& buffer);

    // Runs build in a guarded block: any exception gives null. The new action
    // takes the activity's sender and recipient.
    template <class Build>
    CAction* GuardedCreateAction(Build&& build) noexcept {
        CAction* action = nullptr;
        try {
            action = build();
        } catch (...) {
            return nullptr;
        }
        if (action != nullptr) {
            action->SetSender(GetSender());
            action->SetRecipient(GetRecipient());
        }
        return action;
    }

private:
    int32_t m_category;
    int32_t m_type_id;
};

}  // namespace TaviAPI_Namespace
