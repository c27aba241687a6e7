// The charge item editor's save as the server receives it: the "AA_Insert1/"
// and "AA_Update1/" bodies member by member, sent through the request layer
// to a stand-in server, with the insert's fixed field order, the numbering of
// an empty code, quotes doubled and the update of changed fields only.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/charging/items/ChargeItemRecord.h"
#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "tests/support/client/StandInServer.h"
#include "tests/support/client/BodyMembers.h"

using namespace qv;
using qv::test::Envelope;
using qv::test::Join;
using qv::test::Members;
using qv::test::MembersOf;

namespace {

// Builds save requests from editor forms, sends them through the real HttpClient to a test server
// and compares the received body with the expected members. Forms come from Named for a new item
// and from Loaded for an existing one, and Sent does the sending and reading back. The shared
// stamp fixes the date, the time and the operator id, so that whole bodies can be compared. The
// last test goes the other way, from a view row to a form, and checks that saving it untouched
// changes no field.
const ChargeItemStamp kStamp{QStringLiteral("2021-06-26"), QStringLiteral("2021-06-26 10:00:00"), 7};

// Sends the request as the save job does and returns the body the server got.
Members Sent(const SaveRequest& r, const char* method) {
    standin::StandInServer s;
    // The same answer, with an empty msg, serves both the insert and the update. The EXPECT on
    // SendSaveRequest below takes an empty returned text as success.
    s.reply(method, R"({"result":[{"msg":"","mytbid":"0"}]})");
    MemTable dest;
    HttpClient http{30000, 5000};
    EXPECT_EQ(SendSaveRequest(r, dest, http), QString());
    const auto calls = s.calls(method);
    // Exactly one request must have arrived. The function returns a value, so a fatal ASSERT
    // cannot be used here; the failure is recorded and empty members are returned, which also
    // keeps calls[0] from being read when there was no call.
    if (calls.size() != 1) {
        ADD_FAILURE() << "requests to " << method << ": " << calls.size();
        return {};
    }
    return MembersOf(standin::BodyOf(calls[0]));
}

// A new item with its defaults, no category and just the name filled in. The insert test uses it
// to see which fields are left out when empty.
ChargeItemForm Named(const char* name) {
    ChargeItemForm f = NewChargeItemForm(0, QString());
    f.name = QString::fromUtf8(name);
    return f;
}

// An item as read back from the view: formula 3, category 5, tier scheme 2.
ChargeItemForm Loaded() {
    // The remark and the disabled flag are not set here and keep the form's own defaults. The
    // update test counts on this when it sets both and expects them among the changed fields.
    ChargeItemForm f;
    f.name = QStringLiteral("电费");
    f.namecode = QStringLiteral("DF");
    f.tablecode = QStringLiteral("SF0001");
    f.price = QStringLiteral("0.8");
    f.typeId = 5;
    f.typeName = QStringLiteral("能耗");
    f.chargeflag = 1;
    f.cycleflag = 5;
    f.formulaId = 3;
    f.formulaText = QStringLiteral("[数量]*[单价]");
    f.stepId = 2;
    f.stepName = QStringLiteral("阶梯电价");
    f.gtflag = 0;
    f.gtrate = QStringLiteral("1");
    f.dfrate = QStringLiteral("80");
    return f;
}

// Members of an update of item 12. The checkid and condition members name that item in every case,
// so the SET text and the duplicate test are what vary. When the code is unchanged, the duplicate
// test is chargeitemid<0, which no positive id meets.
Members UpdateBody(const QString& set, const QString& checkfld) {
    return Join(Envelope(), {{"tbname", "aa_chargeitem"},
                             {"fldcontent", set.toStdString()},
                             {"checkid", "chargeitemid=12"},
                             {"checkfld", checkfld.toStdString()},
                             {"condition", "chargeitemid=12"}});
}

// The same values as kStamp, written as they end every SET text. There is no leading comma,
// because this text stands alone when no field has changed.
const QString kStampSet = QStringLiteral("updatetime='2021-06-26 10:00:00',updateopid=7");

}  // namespace

// With an empty code, tablecode is still the last of the twelve field names, but fldcontent holds
// eleven values: the code's value is missing and billflag is 1. Empty optional fields, here
// namecode, category, formula, tier scheme and remark, appear in neither list.
TEST(ChargeItemSave, ANewItemWithAnEmptyCodeIsNumberedByTheServer) {
    ChargeItemForm f = Named("物业费");
    // Actions 0 and 1 must both produce the same insert; action 2, used further down, produces the
    // update.
    for (int action : {0, 1}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(Sent(BuildChargeItemSave(action, f, {}, 0, kStamp), "AA_Insert1"),
                  Join(Envelope(),
                       {{"tbname", "aa_chargeitem"},
                        {"fldname", "name,price,chargeflag,cycleflag,gtflag,gtrate,dfrate,useflag,startdate,updatetime,"
                                    "updateopid,tablecode"},
                        {"fldcontent", "'物业费',0,0,1,0,1,1,0,'2021-06-26','2021-06-26 10:00:00',7"},
                        {"condition", "tablecode=''"},
                        {"repeat", "收费编号"},
                        {"tbid", "chargeitemid"},
                        {"billflag", "1"},
                        {"billid", "1"},
                        {"referbillid", "0"}}));
    }
}

// With a code given, fldname and fldcontent both have seventeen entries and billflag is 0. The
// code A'1 is written as 'A''1' twice, once as the last value and once in the condition, and both
// need the doubling to remain valid SQL text.
TEST(ChargeItemSave, ACodeWithAQuoteIsDoubledInTheValueAndTheDuplicateTest) {
    ChargeItemForm f = Loaded();
    f.name = QStringLiteral("O'Hara费");
    f.tablecode = QStringLiteral("A'1");
    f.remark = QStringLiteral("备'注");
    // The flag is stored the other way round from its column name: a disabled item is written as
    // useflag 1, an item in use as 0.
    f.disabled = true;
    const Members body = Sent(BuildChargeItemSave(0, f, {}, 0, kStamp), "AA_Insert1");
    EXPECT_EQ(body, Join(Envelope(),
                         {{"tbname", "aa_chargeitem"},
                          {"fldname", "name,namecode,price,chargeitemtypeid,chargeflag,cycleflag,calcformulaid,stepid,"
                                      "gtflag,gtrate,dfrate,remark,useflag,startdate,updatetime,updateopid,tablecode"},
                          {"fldcontent", "'O''Hara费','DF',0.8,5,1,5,3,2,0,1,80,'备''注',1,'2021-06-26',"
                                         "'2021-06-26 10:00:00',7,'A''1'"},
                          {"condition", "tablecode='A''1'"},
                          {"repeat", "收费编号"},
                          {"tbid", "chargeitemid"},
                          {"billflag", "0"},
                          {"billid", "1"},
                          {"referbillid", "0"}}));
}

// The form is compared with the loaded one, and the fields that differ go into the SET text. An id
// set back to 0 is written as NULL. The duplicate test names the code when the code has changed.
TEST(ChargeItemSave, AnUpdateSendsTheChangedFieldsInTheirOrderAndAlwaysTheStamp) {
    const ChargeItemForm loaded = Loaded();
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(ChargeItemForm&);
        QString set;
        QString checkfld;
    };
    const Case cases[] = {
        {"nothing changed", [](ChargeItemForm&) {}, kStampSet, QStringLiteral("chargeitemid<0")},
        {"the formula emptied", [](ChargeItemForm& f) { f.formulaId = 0; },
         QStringLiteral("calcformulaid=NULL,") + kStampSet, QStringLiteral("chargeitemid<0")},
        {"the category emptied", [](ChargeItemForm& f) { f.typeId = 0; },
         QStringLiteral("chargeitemtypeid=NULL,") + kStampSet, QStringLiteral("chargeitemid<0")},
        {"the tier scheme emptied and another category",
         [](ChargeItemForm& f) {
             // The tier scheme is changed before the category, yet the expected text has
             // chargeitemtypeid first: the order comes from the builder's field list, not from the
             // order of the edits.
             f.stepId = 0;
             f.typeId = 9;
         },
         QStringLiteral("chargeitemtypeid=9,stepid=NULL,") + kStampSet, QStringLiteral("chargeitemid<0")},
        {"the code alone, with a quote", [](ChargeItemForm& f) { f.tablecode = QStringLiteral("B'2"); },
         QStringLiteral("tablecode='B''2',") + kStampSet, QStringLiteral("tablecode='B''2'")},
        {"every field",
         [](ChargeItemForm& f) {
             f.name = QStringLiteral("水'费");
             f.namecode = QStringLiteral("SF");
             f.tablecode = QStringLiteral("S1");
             // The price goes into the SET text as it stands, unquoted and with its trailing zero:
             // price=-1.50. The builder does not refuse the negative amount; that decision belongs
             // to CheckChargeItem, which takes the flag for it.
             f.price = QStringLiteral("-1.50");
             f.typeId = 6;
             f.chargeflag = 2;
             f.cycleflag = 0;
             f.formulaId = 4;
             f.stepId = 8;
             f.gtflag = 1;
             f.gtrate = QStringLiteral("0.5");
             f.dfrate = QStringLiteral("1");
             f.remark = QStringLiteral("x");
             f.disabled = true;
         },
         QStringLiteral("name='水''费',namecode='SF',tablecode='S1',price=-1.50,chargeitemtypeid=6,chargeflag=2,"
                        "cycleflag=0,calcformulaid=4,stepid=8,gtflag=1,gtrate=0.5,dfrate=1,remark='x',useflag=1,") +
             kStampSet,
         QStringLiteral("tablecode='S1'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so a change made by one case cannot show up in the
        // next.
        ChargeItemForm f = loaded;
        c.change(f);
        const SaveRequest r = BuildChargeItemSave(2, f, loaded, 12, kStamp);
        // Even an untouched form gives an update, because the stamp is written in any case. The
        // kind is tested before sending, as Sent expects the request to reach AA_Update1.
        ASSERT_EQ(r.kind, SaveRequest::Kind::Update) << "never \"no\"";
        EXPECT_EQ(Sent(r, "AA_Update1"), UpdateBody(c.set, c.checkfld));
    }
}

// The fields the editor shows come from the view's row; NULL ids read 0.
TEST(ChargeItemSave, ALoadedRowBecomesTheFormItWasSavedFrom) {
    // One row as the view returns it. The category cell is empty and stands for NULL, which must
    // read as id 0, whereas formula 3 keeps its id and its text.
    MemTable t;
    standin::Fill(t, {{{"chargeitemid", FieldType::Int32},
                       {"name", FieldType::WideString},
                       {"tablecode", FieldType::WideString},
                       {"price", FieldType::Float},
                       {"chargeitemtypeid", FieldType::Int32},
                       {"calcformulaid", FieldType::Int32},
                       {"by_calcformula", FieldType::WideString},
                       {"cycleflag", FieldType::Int32},
                       {"gtrate", FieldType::Float},
                       {"useflag", FieldType::Boolean},
                       {"by_updateop", FieldType::WideString},
                       {"updatetime", FieldType::WideString}},
                      {{"12", "电费", "SF1", "0.85", "", "3", "[数量]", "5", "1", "true", "管理员", "2020-03-19 12:36:00"}}});
    const ChargeItemForm f = LoadedChargeItem(t);
    EXPECT_EQ(f.name, QStringLiteral("电费"));
    // The price column is a float, but the form holds text, so 0.85 has to come back without extra
    // digits. Otherwise an untouched price would look different from what was loaded.
    EXPECT_EQ(f.price, QStringLiteral("0.85"));
    EXPECT_EQ(f.typeId, 0);
    EXPECT_EQ(f.formulaId, 3);
    EXPECT_EQ(f.formulaText, QStringLiteral("[数量]"));
    EXPECT_EQ(f.cycleflag, 5);
    EXPECT_TRUE(f.disabled);
    // The line under the editor joins the by_updateop and updatetime columns of the same row.
    EXPECT_EQ(UpdateLogText(t), QStringLiteral("管理员最后更新于2020-03-19 12:36:00"));
    // Saved unchanged, it sends the stamp alone.
    EXPECT_EQ(BuildChargeItemSave(2, f, LoadedChargeItem(t), 12, kStamp).update.fldcontent, kStampSet);
}
