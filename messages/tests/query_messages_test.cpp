#include "messages/query_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/transfer_buffer.h"

using namespace TaviAPI_Namespace;

namespace {

// A state query with one int32, read by a kind factory of its own.
class CSQProbe : public CStateQuery {
public:
    explicit CSQProbe(int32_t number) : CStateQuery(3, STATE_QUERY_CATEGORY_RESOURCE, STATE_QUERY_MODE_BY_NUMBER), m_number(number) {}
    const char* GetName() const override { return "?GetProbe"; }
    bool Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override {
        WriteStart(buffer);
        buffer.WriteInt32Param(m_number);
        return FinishWrite(buffer, error, used);
    }
    int32_t Number() const { return m_number; }

private:
    int32_t m_number;
};

class CDBAProbe : public CDataBaseAnswer {
public:
    CDBAProbe() : CDataBaseAnswer(9) {}
    const char* GetName() const override { return "!!Probe"; }
    bool Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override {
        WriteStart(buffer);
        return FinishWrite(buffer, error, used);
    }
};

class CDBFProbe : public CDataBaseFilter {
public:
    CDBFProbe() : CDataBaseFilter(77, 5) {}
    const char* GetName() const override { return "?#Probe"; }
    bool Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override {
        WriteStart(buffer);
        return FinishWrite(buffer, error, used);
    }
};

CTaviMessage* ReadStateQuery(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    int32_t type_id = 0;
    if (buffer.IsText()) {
        char name[TAVI_NAME_CAPACITY];
        if (!buffer.ReadName(name, sizeof name)) return nullptr;
        type_id = std::strcmp(name, "?GetProbe") == 0 ? 3 : 0;
    } else if (!buffer.ReadStateQueryType(type_id)) {
        return nullptr;
    }
    int32_t number = 0;
    if (type_id != 3) {
        error = TAVI_ERR_QUERY_TYPE;
        return nullptr;
    }
    if (!buffer.ReadParamsBegin() || !buffer.ReadInt32Param(number) || !buffer.ReadParamsEnd()) {
        error = TAVI_ERR_PARAMETER;
        return nullptr;
    }
    used = buffer.Position();
    return new CSQProbe(number);
}

}  // namespace

TEST(QueryMessages, StateQueryThroughAPluggedInFactory) {
    ASSERT_TRUE(SetMessageKindFactory(TAVI_KIND_STATE_QUERY, ReadStateQuery));
    auto* query = new CSQProbe(42);
    EXPECT_EQ(query->GetQueryHandle(), -1);
    EXPECT_EQ(query->GetAnswerTo(), nullptr);
    query->SetRecipient(9);
    EXPECT_FALSE(query->IsDirect());

    uint8_t area[64];
    int32_t error = 0, used = 0;
    ASSERT_TRUE(CTaviMessage::WriteBinary(query, area, sizeof area, error, used));
    EXPECT_EQ(used, 28);
    const uint8_t type_and_value[] = {3, 0, 0, 0, 42, 0, 0, 0};
    EXPECT_EQ(area[0], 7);
    EXPECT_EQ(std::memcmp(area + 20, type_and_value, 8), 0);
    int32_t read_used = 0;
    CTaviMessage* back = CTaviMessage::CreateFromBinary(area, used, error, read_used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<CSQProbe*>(back)->Number(), 42);
    EXPECT_EQ(back->GetRecipient(), 9);
    back->Release();

    char text[64];
    ASSERT_TRUE(CTaviMessage::WriteText(query, text, sizeof text, error, used));
    EXPECT_STREQ(text, "?GetProbe(42)");
    back = CTaviMessage::CreateFromText(text, used, error, read_used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), TAVI_KIND_STATE_QUERY);
    back->Release();
    EXPECT_EQ(CTaviMessage::CreateFromText("?GetOther(1)", 12, error, read_used), nullptr);
    EXPECT_EQ(error, 7);
    query->Release();
    ASSERT_TRUE(SetMessageKindFactory(TAVI_KIND_STATE_QUERY, nullptr));
}

TEST(QueryMessages, KindsAndDefaults) {
    auto* answer = new CDBAProbe();
    EXPECT_EQ(answer->GetKind(), TAVI_KIND_DATABASE_ANSWER);
    EXPECT_EQ(answer->GetQueryId(), 0);
    char text[32];
    int32_t error = 0, used = 0;
    ASSERT_TRUE(CTaviMessage::WriteText(answer, text, sizeof text, error, used));
    EXPECT_STREQ(text, "!!Probe()");
    answer->Release();

    auto* filter = new CDBFProbe();
    EXPECT_TRUE(filter->IsFilter());
    EXPECT_EQ(filter->GetQueryHandle(), 77);
    EXPECT_EQ(filter->GetKind(), TAVI_KIND_DATABASE_QUERY);
    filter->Release();
}
