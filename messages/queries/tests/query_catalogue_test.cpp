// Every state query and answer, database query, filter and answer: written and
// read back in both encodings; exact bytes of the wire forms; the factories'
// error codes; the name tables.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "messages/actions/tests/action_test_util.h"
#include "messages/queries/query_classes.h"
#include "messages/queries/query_samples.h"
#include "messages/query_registry.h"

using namespace TaviAPI_Namespace;
using namespace actiontest;

namespace {

int32_t ReadInt32Le(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                uint32_t(b[at + 3]) << 24);
}

int32_t TypeIdOf(CTaviMessage* m) {
    if (auto* q = dynamic_cast<CStateQuery*>(m)) return q->GetTypeId();
    if (auto* a = dynamic_cast<CStateAnswer*>(m)) return a->GetTypeId();
    if (auto* q = dynamic_cast<CDataBaseQuery*>(m)) return q->GetTypeId();
    if (auto* a = dynamic_cast<CDataBaseAnswer*>(m)) return a->GetTypeId();
    return -2;
}

std::string NameOf(CTaviMessage* m) {
    if (auto* q = dynamic_cast<CStateQuery*>(m)) return q->GetName();
    if (auto* a = dynamic_cast<CStateAnswer*>(m)) return a->GetName();
    if (auto* q = dynamic_cast<CDataBaseQuery*>(m)) return q->GetName();
    if (auto* a = dynamic_cast<CDataBaseAnswer*>(m)) return a->GetName();
    return "";
}

}  // namespace

TEST(QueryCatalogue, EveryTypeRoundTripsInBothEncodings) {
    int32_t per_kind[9] = {};
    for (int32_t i = 0; i < g_QuerySampleCount; ++i) {
        const TQuerySample& s = g_QuerySamples[i];
        SCOPED_TRACE(s.Name);
        ++per_kind[s.Kind];
        Owned<CTaviMessage> m(s.Make());
        EXPECT_EQ(m->GetKind(), s.Kind);
        EXPECT_EQ(TypeIdOf(m.get()), s.TypeId);
        EXPECT_EQ(NameOf(m.get()), s.Name);
        m->SetSender(0x1122334455667788LL);
        m->SetRecipient(-5);

        Encoded bin = EncodeBinary(m.get());
        ASSERT_TRUE(bin.ok) << bin.error;
        EXPECT_EQ(ReadInt32Le(bin.bytes, 0), s.Kind);
        EXPECT_EQ(ReadInt32Le(bin.bytes, 20), s.TypeId);
        // trailing bytes are not read
        std::vector<uint8_t> longer = bin.bytes;
        longer.insert(longer.end(), {0xAA, 0xBB});
        Decoded back = DecodeBinary(longer);
        ASSERT_NE(back.message, nullptr) << back.error;
        EXPECT_EQ(back.used, bin.used);
        EXPECT_EQ(back.message->GetSender(), 0x1122334455667788LL);
        EXPECT_EQ(back.message->GetRecipient(), -5);
        std::string why;
        EXPECT_TRUE(s.Same(m.get(), back.message.get(), why)) << why;

        Encoded text = EncodeText(m.get());
        ASSERT_TRUE(text.ok) << text.error;
        EXPECT_EQ(text.Text().rfind(s.Name, 0), 0u) << text.Text();
        Decoded tback = DecodeText(text.Text() + " tail");
        ASSERT_NE(tback.message, nullptr) << text.Text() << " error " << tback.error;
        EXPECT_EQ(tback.used, text.used - 1) << text.Text();
        EXPECT_EQ(tback.message->GetSender(), 0);
        EXPECT_EQ(tback.message->GetRecipient(), 0);
        EXPECT_TRUE(s.Same(m.get(), tback.message.get(), why)) << why << " in " << text.Text();

        // the same text in another letter case names the same type
        std::string lower = text.Text();
        for (size_t k = 0; k < lower.size() && lower[k] != '('; ++k) lower[k] = static_cast<char>(std::tolower(lower[k]));
        Decoded lback = DecodeText(lower);
        ASSERT_NE(lback.message, nullptr) << lower;
        EXPECT_EQ(NameOf(lback.message.get()), s.Name);

        // one byte too few: error 4
        Encoded tight = EncodeBinary(m.get(), bin.used - 1);
        EXPECT_FALSE(tight.ok);
        EXPECT_EQ(tight.error, TAVI_ERR_PARAMETER);
    }
    EXPECT_EQ(per_kind[TAVI_KIND_STATE_QUERY], 53);
    EXPECT_EQ(per_kind[TAVI_KIND_STATE_ANSWER], 24);
    EXPECT_EQ(per_kind[TAVI_KIND_DATABASE_QUERY], 12 + 25);
    EXPECT_EQ(per_kind[TAVI_KIND_DATABASE_ANSWER], 9);
}

TEST(QueryCatalogue, ExactWireForms) {
    struct Case {
        Owned<CTaviMessage> message;
        const char* text;
        const char* hex;
    };
    Case cases[] = {
        {Owned<CTaviMessage>(new CSQGetVideoInput(12)), "?GetVideoInput(12)",
         "07000000 0000000000000000 0000000000000000 10000000 0c000000"},
        {Owned<CTaviMessage>(new CDBQGetNext(7, 0)), "??GetNext(7,0)",
         "03000000 0000000000000000 0000000000000000 18000000 0700000000000000 0000000000000000"},
        {Owned<CTaviMessage>(new CDBAQueryHandle(7)), "!!QueryHandle(7)",
         "04000000 0000000000000000 0000000000000000 0f000000 0700000000000000"},
        {Owned<CTaviMessage>(new CSQGetFirstVideoInput(true, false)), "?GetFirstVideoInput(true,false)",
         "07000000 0000000000000000 0000000000000000 0b000000 01 00"},
        {Owned<CTaviMessage>(new CSANothing()), "!Nothing()", "08000000 0000000000000000 0000000000000000 00000000"},
        {Owned<CTaviMessage>(new CSASyncState(true)), "!SyncState(true)",
         "08000000 0000000000000000 0000000000000000 20000000 01"},
        {Owned<CTaviMessage>(new CSAClientLoginInfo(2, "10.0.0.1", "")), "!ClientLoginInfo(2,\"10.0.0.1\",\"\")",
         "08000000 0000000000000000 0000000000000000 04000000 02000000 08000000 31302e302e302e31 00000000"},
        {Owned<CTaviMessage>(new CDBQCreateAlarmQuery()), "??CreateAlarmQuery()",
         "03000000 0000000000000000 0000000000000000 0b000000"},
        {Owned<CTaviMessage>(new CDBFText(5, "a*", 0)), "?#Text(5,\"a*\",0)",
         "03000000 0000000000000000 0000000000000000 33000000 0500000000000000 02000000 612a 00000000"},
        {Owned<CTaviMessage>(new CDBFTypeID(5, 100, 0)), "?#TypeID(5,100,0)",
         "03000000 0000000000000000 0000000000000000 2d000000 0500000000000000 64000000 00000000"},
        {Owned<CTaviMessage>(new CDBADBError(503, "Query handle is invalid!")),
         "!!DBError(503,\"Query handle is invalid!\")",
         "04000000 0000000000000000 0000000000000000 03000000 f7010000 18000000"
         "51756572792068616e646c6520697320696e76616c696421"},
        {Owned<CTaviMessage>(new CDBADeletedEntries(3, 1)), "!!DeletedEntries(3,1)",
         "04000000 0000000000000000 0000000000000000 21000000 03000000 01000000"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        Encoded bin = EncodeBinary(c.message.get());
        ASSERT_TRUE(bin.ok);
        EXPECT_EQ(ToHex(bin.bytes), ToHex(FromHex(c.hex)));
        Encoded text = EncodeText(c.message.get());
        ASSERT_TRUE(text.ok);
        EXPECT_EQ(text.Text(), c.text);
        EXPECT_EQ(text.bytes.back(), 0);
    }
}

TEST(QueryCatalogue, FamiliesOfTheStateQueries) {
    Owned<CSQGetNextVideoOutputOfClient> next(new CSQGetNextVideoOutputOfClient(true, false, 17, 0x500000001LL));
    auto* family = static_cast<CGetNextRes*>(next.get());
    EXPECT_EQ(family->GetQueryCategory(), STATE_QUERY_CATEGORY_RESOURCE);
    EXPECT_EQ(family->GetQueryMode(), STATE_QUERY_MODE_NEXT);
    EXPECT_EQ(family->GetResourceKind(), STATE_QUERY_RESOURCE_VIDEO_OUTPUT);
    EXPECT_EQ(family->GetResourceNumber(), 17);
    EXPECT_TRUE(family->IsOfClient());
    EXPECT_EQ(family->GetClientId(), 0x500000001LL);
    EXPECT_TRUE(family->GetOnlyActive());
    EXPECT_FALSE(family->GetOnlyEnabled());
    EXPECT_EQ(family->GetQueryHandle(), -1);

    Owned<CSQGetNextAlarm> alarm(new CSQGetNextAlarm(false, true, 4));
    EXPECT_FALSE(static_cast<CGetNextRes*>(alarm.get())->IsOfClient());
    EXPECT_EQ(alarm->GetResourceKind(), STATE_QUERY_RESOURCE_ALARM);

    Owned<CSQGetAlarmOnMGByIndex> special(new CSQGetAlarmOnMGByIndex(8, 2));
    EXPECT_EQ(special->GetQueryMode(), STATE_QUERY_MODE_SPECIAL);
    EXPECT_EQ(special->GetSpecialValue(), 8);
    EXPECT_EQ(special->Index(), 2);

    Owned<CSQGetNextClientOfType> client(new CSQGetNextClientOfType(true, 99, 3));
    EXPECT_EQ(client->GetQueryCategory(), STATE_QUERY_CATEGORY_CLIENT);
    EXPECT_TRUE(client->IsOfType());
    EXPECT_EQ(client->GetClientType(), 3);
    EXPECT_EQ(client->GetClientId(), 99);

    Owned<CSQGetLoginInfo> login(new CSQGetLoginInfo(77, 1));
    EXPECT_EQ(login->GetSpecialValue(), 77);
    EXPECT_EQ(login->GetQueryMode(), STATE_QUERY_MODE_SPECIAL);

    Owned<CSQGetIPFailoverInfo> failover(new CSQGetIPFailoverInfo(3));
    EXPECT_EQ(failover->GetQueryCategory(), STATE_QUERY_CATEGORY_SPECIAL);

    Owned<CSQGetEventsByName> by_name(new CSQGetEventsByName("Door"));
    EXPECT_EQ(by_name->GetResourceName(), "Door");
    EXPECT_EQ(by_name->GetQueryMode(), STATE_QUERY_MODE_BY_NAME);
}

TEST(QueryCatalogue, ReadErrors) {
    const std::string s511(511, 'x');
    const std::string s512(512, 'x');
    const std::string name100 = "?" + std::string(99, 'A');
    struct Case {
        std::string text;
        int32_t error;  // 0: reads
    } cases[] = {
        {"?getvideoinput(12)", 0},
        {"?GetVideoInput 12", 4},
        {"?NoSuchQuery 12", 4},  // "(" is tested before the name is judged
        {"?NoSuchQuery(12)", 7},
        {"!NoSuchAnswer(12)", 8},
        {name100 + "(1)", 7},
        {"!" + std::string(99, 'A') + "()", 8},
        {"?GetVideoInputByName(\"" + s511 + "\")", 0},
        {"?GetVideoInputByName(\"" + s512 + "\")", 4},
        {"!Nothing()", 0},
        {"!Nothing( )", 0},
        {"!Nothing(false)", 4},
        {"?GetFirstVideoInput(yes,0)", 0},
        {"?GetFirstVideoInput(maybe,0)", 4},
        {"?GetVideoInput(12", 4},
        {"!VideoSensorInfo(1,2,true,true,false,false,3,@,true,true,true)", 0},
        {"!VideoSensorInfo(1,2,true,true,false,false,3,@@,true,true,true)", 4},
        {"??getfirst(5)", 0},
        {"??TypeID(5,1,2)", 7},
        {"??CreateAlarmQuery()", 0},
        {"??CreateAlarmQuery", 4},
        {"?#Text(5,\"" + s511 + "\",0)", 0},
        {"?#Text(5,\"" + s512 + "\",0)", 4},
        {"?#WithAck(5,JA)", 0},
        {"?#WithAck(5,nein)", 0},
        {"?#WithAck(5,vielleicht)", 4},
        {"!!nothing()", 0},
        {"!!Nothing", 4},
        {"!!Unheard()", 8},
        {"!!DBError(3)", 4},
    };
    for (const Case& c : cases) {
        Decoded d = DecodeText(c.text);
        if (c.error == 0) {
            EXPECT_NE(d.message, nullptr) << c.text << " error " << d.error;
        } else {
            EXPECT_EQ(d.message, nullptr) << c.text;
            EXPECT_EQ(d.error, c.error) << c.text;
            EXPECT_EQ(d.used, 0) << c.text;
        }
    }

    struct BinCase {
        const char* what;
        const char* hex;
        int32_t error;
    } bin_cases[] = {
        {"state query type 9", "07000000 0000000000000000 0000000000000000 09000000 0c000000", 7},
        {"state query type missing", "07000000 0000000000000000 0000000000000000", 7},
        {"state answer type 1", "08000000 0000000000000000 0000000000000000 01000000", 8},
        {"database query type 15 (an answer's)", "03000000 0000000000000000 0000000000000000 0f000000 07000000", 7},
        {"database answer type 11 (a query's)", "04000000 0000000000000000 0000000000000000 0b000000", 8},
        {"parameter cut short", "07000000 0000000000000000 0000000000000000 10000000 0c00", 4},
        {"string longer than the message", "08000000 0000000000000000 0000000000000000 04000000 02000000 ff000000", 4},
    };
    for (const BinCase& c : bin_cases) {
        Decoded d = DecodeBinary(FromHex(c.hex));
        EXPECT_EQ(d.message, nullptr) << c.what;
        EXPECT_EQ(d.error, c.error) << c.what;
    }
}

TEST(QueryCatalogue, ReadValues) {
    Decoded d = DecodeText("?getvideoinput(0x0c)");
    ASSERT_NE(d.message, nullptr);
    auto* q = dynamic_cast<CSQGetVideoInput*>(d.message.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->VideoInput(), 12);
    EXPECT_EQ(q->GetQueryHandle(), -1);
    EXPECT_EQ(EncodeText(q).Text(), "?GetVideoInput(12)");

    d = DecodeText("??getfirst(5)");
    ASSERT_NE(d.message, nullptr);
    auto* f = dynamic_cast<CDBQGetFirst*>(d.message.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetQueryHandle(), 5);
    EXPECT_FALSE(f->IsFilter());
    EXPECT_EQ(EncodeText(f).Text(), "??GetFirst(5)");

    d = DecodeText("?#TypeID(5,100,0)");
    ASSERT_NE(d.message, nullptr);
    auto* t = dynamic_cast<CDBFTypeID*>(d.message.get());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsFilter());
    EXPECT_EQ(t->MinValue(), 100);
    EXPECT_EQ(t->MaxValue(), 0);

    // a contact that never reported: time stamp 0 and 0
    Owned<CSAInputContactInfo> contact(new CSAInputContactInfo(4, 1, 2, 9, "Door", "", true, true, 0, {0, 0}));
    Encoded text = EncodeText(contact.get());
    ASSERT_TRUE(text.ok);
    Decoded back = DecodeText(text.Text());
    ASSERT_NE(back.message, nullptr) << text.Text();
    auto* c = dynamic_cast<CSAInputContactInfo*>(back.message.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ChangeTime().Time, 0);
    EXPECT_EQ(c->ChangeTime().Date, 0);
    EXPECT_EQ(c->Description(), "");
}

TEST(QueryCatalogue, NameTables) {
    EXPECT_EQ(StateQueryTypeFromName("?GetVideoInput"), 16);
    EXPECT_EQ(StateQueryTypeFromName("?GETVIDEOINPUT"), 16);
    EXPECT_EQ(StateQueryTypeFromName("GetVideoInput"), -1);
    EXPECT_EQ(StateQueryTypeFromName("?GetVideoInpu"), -1);
    EXPECT_EQ(StateQueryTypeFromName("?GetVideoInput "), -1);
    EXPECT_EQ(StateQueryTypeFromName(nullptr), -1);
    EXPECT_EQ(StateAnswerTypeFromName("!Nothing"), 0);
    EXPECT_EQ(StateAnswerTypeFromName("!nothing"), 0);
    EXPECT_EQ(StateAnswerTypeFromName("!!Nothing"), -1);
    EXPECT_EQ(StateAnswerTypeFromName("!IPFailoverInfo"), 130);
    EXPECT_EQ(DataBaseQueryTypeFromName("??GetNext"), 24);
    EXPECT_EQ(DataBaseQueryTypeFromName("?#pk_lowequ"), 41);
    EXPECT_EQ(DataBaseQueryTypeFromName("??TypeID"), -1);
    EXPECT_EQ(DataBaseQueryTypeFromName("?GetNext"), -1);
    EXPECT_EQ(DataBaseAnswerTypeFromName("!!ActionEntry"), 32);
    EXPECT_EQ(DataBaseAnswerTypeFromName("!Nothing"), -1);
    EXPECT_EQ(FindQueryType(g_StateQueryCatalogue, 130)->Name, std::string("?GetIPFailoverInfo"));
    EXPECT_EQ(FindQueryType(g_StateQueryCatalogue, 9), nullptr);
    EXPECT_EQ(FindQueryType(g_DataBaseQueryCatalogue, 73)->Name, std::string("?#PlavikSystem"));
}

TEST(QueryCatalogue, HandleAndRoutingAreNotEncoded) {
    Owned<CSQGetSyncState> q(new CSQGetSyncState(3));
    q->SetQueryHandle(0x7777);
    Owned<CSASyncState> a(new CSASyncState(false));
    a->SetQueryHandle(0x7777);
    Owned<CDBQGetLast> dq(new CDBQGetLast(9));
    dq->SetQueryId(0x5555);
    Owned<CDBADBOk> da(new CDBADBOk());
    da->SetQueryId(0x5555);
    for (CTaviMessage* m : {static_cast<CTaviMessage*>(q.get()), static_cast<CTaviMessage*>(a.get()),
                            static_cast<CTaviMessage*>(dq.get()), static_cast<CTaviMessage*>(da.get())}) {
        Decoded back = DecodeBinary(EncodeBinary(m).bytes);
        ASSERT_NE(back.message, nullptr);
        if (auto* x = dynamic_cast<CStateQuery*>(back.message.get())) {
            EXPECT_EQ(x->GetQueryHandle(), -1);
        } else if (auto* y = dynamic_cast<CStateAnswer*>(back.message.get())) {
            EXPECT_EQ(y->GetQueryHandle(), -1);
        } else if (auto* z = dynamic_cast<CDataBaseQuery*>(back.message.get())) {
            EXPECT_EQ(z->GetQueryId(), 0);
        } else {
            ASSERT_NE(dynamic_cast<CDataBaseAnswer*>(back.message.get()), nullptr);
            EXPECT_EQ(dynamic_cast<CDataBaseAnswer*>(back.message.get())->GetQueryId(), 0);
        }
    }
}
