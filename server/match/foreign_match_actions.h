// The templates of the wrapped foreign actions: CMAMrvAction for the recording
// product (type ids 4096 to 8191), CMAPlavikAction for the newer platform (8192
// and up). Each holds a server name (empty: any server) and a match template
// handle of its family's library, which decides about the foreign parameters.
// Saved form: "@@", "@!", "@", the server name and the match template's text.
#pragma once

#include <cstdint>
#include <string>

#include "messages/action.h"
#include "server/match/foreign_match_library.h"
#include "server/match/match_action.h"

// What sets the two families apart.
struct TForeignMatchFamily {
    int32_t Base;  // 4096 or 8192
    int32_t Last;  // the highest type id of the family
    const char* ActionName;   // "MrvAction", also the saved name of the text form
    const char* ServerValue;  // "MrvServer"
    const TForeignMatchLibrary* (*Library)();
    // A new wrapped action of the family that owns handle, marked as a command.
    TaviAPI_Namespace::CAction* (*Wrap)(const std::string& server, void* handle);
    // The wrapped action's server name and handle; false for an action of another class.
    bool (*Unwrap)(TaviAPI_Namespace::CAction& action, std::string& server, void*& handle);
};

extern const TForeignMatchFamily kMrvMatchFamily;
extern const TForeignMatchFamily kPlavikMatchFamily;

class CMAForeignAction : public CMatchAction {
public:
    // Takes over handle (may be null); type id and category are the family base
    // plus the template's code and class.
    CMAForeignAction(const TForeignMatchFamily& family, std::string server, void* handle);
    ~CMAForeignAction() override;

    void Save(TQsmRegNode& node) const override;
    TaviAPI_Namespace::CAction* CreateAction(TaviAPI_Namespace::CAction* trigger) const override;
    bool Match(TaviAPI_Namespace::CAction* action) const override;
    const char* GetActionName() const override { return m_family.ActionName; }
    TaviAPI_Namespace::TActionDispatchInfo* GetDispatchInfo() const override;

    const std::string& GetServerName() const { return m_server; }
    void* GetMatchHandle() const { return m_handle; }
    bool IsOfFamily(int32_t type_id) const { return type_id >= m_family.Base && type_id <= m_family.Last; }

private:
    // A foreign action that stands for trigger (one reference for the caller), or null.
    void* ForeignTrigger(const TForeignMatchLibrary& library, TaviAPI_Namespace::CAction& trigger) const;

    const TForeignMatchFamily& m_family;
    std::string m_server;
    void* m_handle;
};

class CMAMrvAction final : public CMAForeignAction {
public:
    CMAMrvAction(std::string server, void* handle) : CMAForeignAction(kMrvMatchFamily, std::move(server), handle) {}
};

class CMAPlavikAction final : public CMAForeignAction {
public:
    CMAPlavikAction(std::string server, void* handle)
        : CMAForeignAction(kPlavikMatchFamily, std::move(server), handle) {}
};

// The wide text of an 8-bit text and back (the system code page is UTF-8).
std::u16string WideOfText(const std::string& text);
std::string TextOfWide(const char16_t* text);
