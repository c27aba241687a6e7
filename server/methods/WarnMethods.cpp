// "XT_Warn/": the balances and reminder counts of the home page. The counts are the rows the
// four reminder lists show on opening: the same conditions, read through the same translator
// and the same residential-area restriction as the lists' own reads, so a count and its
// list never disagree.
#include "server/methods/AreaRule.h"
#include "server/methods/DatasetBuilder.h"

#include "common/protocol/Methods.h"
#include "common/DatasetStream.h"
#include "server/methods/MethodContext.h"
#include "server/methods/ReadQuery.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {

struct LeadDays {
    int64_t charge = 0, contract = 0, birthday = 0;
};

// As the client loads them: rows by key descending, so the lowest key of a duplicated key
// wins; a value that is no whole number counts as 0.
Status ReadLeadDays(Connection& c, LeadDays* out) {
    Stmt s(c, "SELECT cfgkey, cfgvalues FROM xt_accountset WHERE typeflag = 0 ORDER BY accountsetid DESC");
    if (!s.ok()) return Status::Error(s.error());
    while (s.step()) {
        const std::string key = s.text(0);
        const int64_t v = ParseInt(s.text(1)).value_or(0);
        if (key == "sfahead") out->charge = v;
        else if (key == "htahead") out->contract = v;
        else if (key == "srahead") out->birthday = v;
    }
    return s.error().empty() ? Status::Ok() : Status::Error(s.error());
}

struct Reminder {
    const char* table;
    std::string condition;
};

// The opening conditions of the reminder lists (charge, contract, birthday, owner).
std::vector<Reminder> Reminders(const LeadDays& lead, const DateTime& today) {
    const std::string n5 = std::to_string(lead.charge), n6 = std::to_string(lead.contract);
    const std::string t = FormatDate(today), e = FormatDate(today.addDays(lead.birthday));
    const std::string d = FormatDate(DateTime::fromParts(today.year(), today.month(), 1));
    return {
        {"v_xt_warnlist a",
         "(a.by_chargeflag=0 or a.by_chargeflag=1 or a.by_chargeflag=5) and a.useflag=0 and a.enddate is not null and "
         "(datediff(d,convert(nvarchar,getdate(),23),a.enddate) between 0 and " + n5 +
             " or datediff(d,convert(nvarchar,getdate(),23),a.enddate)<0)"},
        {"v_aa_houselist a",
         "a.useflag=0 and a.htenddate is not null and ((datediff(d,convert(nvarchar,getdate(),23),a.htenddate) between 0 "
         "and " + n6 + ") or datediff(d,convert(nvarchar,getdate(),23),a.htenddate)<0)"},
        {"v_aa_houselist a",
         "a.useflag=0 and a.birthday is not null and ((dateadd(year,datediff(year,a.birthday,'" + t +
             "'),birthday) between '" + t + "' and '" + e + "') or (dateadd(year,datediff(year,a.birthday,'" + e +
             "'),a.birthday) between '" + t + "' and '" + e + "'))"},
        {"v_aa_houselist a", " a.useflag=0 and (a.newchargedate<='" + d + "' or a.newchargedate is null)"},
    };
}

Status CountReminder(Connection& c, const OperatorInfo& op, const Reminder& r, int64_t* out) {
    ReadRequest req;
    if (Status s = BuildReadRequest(Catalog::Account(), r.table, "*", "", r.condition, &req); !s) return s;
    AddReadRestrictions(op, &req);
    return CountRows(c, req, out);
}

void Warn(MethodContext& ctx) {
    ctx.reply["datacontent"] = "";
    LeadDays lead;
    if (Status s = ReadLeadDays(*ctx.db, &lead); !s) return ctx.msg(s.message());
    const std::vector<Reminder> reminders = Reminders(lead, DateTime::today());
    int64_t counts[4] = {};
    for (size_t i = 0; i < reminders.size(); ++i)
        if (Status s = CountReminder(*ctx.db, ctx.op, reminders[i], &counts[i]); !s) return ctx.msg(s.message());

    // The balances of the houses in use, in the operator's area when he is limited to it.
    std::string sql = "SELECT round(total(qkamt), 6), round(total(yjamt), 6), round(total(ysamt), 6) "
                      "FROM v_aa_houselist WHERE useflag = 0";
    Stmt sums(*ctx.db, sql + " AND " + AreaTermOf(ctx.op, "v_aa_houselist"));
    if (!sums.step()) return ctx.msg(sums.error().empty() ? "无法计算余额！" : sums.error());

    MemTable table;
    AddColumns(table, ParseColumns("t_qkamt float; t_yjamt float; t_ysamt float; yzcnt int; sfcnt int; htcnt int; "
                                   "srcnt int"));
    table.beginLoad();
    table.loadRow({sums.real(0), sums.real(1), sums.real(2), counts[3], counts[0], counts[1], counts[2]});
    table.endLoad();
    ctx.reply["datacontent"] = EncodeDatacontent(table);
    ctx.msg("");
}

}  // namespace

void RegisterWarnMethods(MethodRegistry& r) { r.add({method::kWarn, Access::Session, Warn}); }

}  // namespace qv::server
