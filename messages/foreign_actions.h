// Wrappers of foreign actions: CActMrvAction holds an action of the recording
// product's library (type id 4096 + its code, category 4096 + its class),
// CActPlavikAction one of the platform's library (8192 + code, 8192 + class).
// The wrapper owns the handle and closes it when it dies. Text form:
// "MrvAction("<server>",<the library's text form>)"; binary form: the type id,
// the server name and the library's binary form.
#pragma once

#include <cstdint>
#include <string>

#include "messages/action.h"
#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

struct TForeignActionLibrary;
struct TForeignProduct;

class CActForeignAction : public CAction {
public:
    ~CActForeignAction() override;

    const std::string& GetServerName() const { return m_server; }
    TForeignActionHandle GetHandle() const { return m_handle; }

    bool Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override;
    const char* GetName() const override;
    int32_t GetVideoInput() override;
    int32_t GetVideoOutput() override;
    int32_t GetOutputContact() override;
    int32_t GetInputContact() override;
    int32_t GetValue() override;
    bool IsCommand() override { return m_command; }
    // Set: the master server sends it on to the product's servers (all, or
    // the one named). Clear for an action that came from a named server.
    bool GetDistribute() const { return m_distribute; }
    void SetDistribute(bool distribute) { m_distribute = distribute; }
    bool GetResourceKind(int32_t& kind) override;
    // The entry of the type id in the product's map; else DB and User true,
    // Com false.
    TActionLogInfo GetLogInfo() override;
    // One record per product, shared by all its types.
    TActionDispatchInfo* GetDispatchInfo() override;

protected:
    CActForeignAction(const TForeignProduct& product, const char* server, TForeignActionHandle handle, bool command);

    // Reads the server name and the foreign action after "("; null on failure.
    static CAction* ReadParameters(const TForeignProduct& product, CTaviTransferBuffer& buffer);
    static void SetProductLogInfo(const TForeignProduct& product, int32_t type_id, const TActionLogInfo& info);
    static void ClearProductLogInfo(const TForeignProduct& product);

private:
    int32_t ResourceNumber(bool (*const TForeignActionLibrary::*getter)(TForeignActionHandle, void**));

    const TForeignProduct& m_product;
    std::string m_server;
    TForeignActionHandle m_handle;
    bool m_command;
    bool m_distribute = true;
};

class CActMrvAction : public CActForeignAction {
public:
    CActMrvAction(const char* server, TForeignActionHandle handle, bool command);

    static CAction* ReadParameters(CTaviTransferBuffer& buffer);
    // Adds or replaces the log information of a type id (4096 to 8191).
    static void SetLogInfo(int32_t type_id, const TActionLogInfo& info);
    static void ClearLogInfo();
};

class CActPlavikAction : public CActForeignAction {
public:
    CActPlavikAction(const char* server, TForeignActionHandle handle, bool command);

    static CAction* ReadParameters(CTaviTransferBuffer& buffer);
    // Adds or replaces the log information of a type id (8192 and above).
    static void SetLogInfo(int32_t type_id, const TActionLogInfo& info);
    static void ClearLogInfo();
};

}  // namespace TaviAPI_Namespace
