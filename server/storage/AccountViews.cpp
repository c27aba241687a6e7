// Views of one account set. Each starts with its table's key and its table's columns (taken
// from the table's definition, so the two cannot drift apart), then the joined "by_" names and
// the computed columns.
#include <stdexcept>

#include "server/storage/AccountSchema.h"

namespace qv::server {

namespace {

struct Extra {
    std::string column;  // "by_department text50"
    std::string expr;  // SQL over the FROM clause's aliases
};

// Builds the column list and the SELECT list side by side, one entry in each per step, so the
// declared columns match the query's by position. alias must be the name that from gives to base.
// An empty baseColumns means all columns of the table that are not secret.
TableDef View(const Catalog& c, std::string name, const std::string& base, const std::string& alias,
              const std::string& from, const std::vector<Extra>& extras,
              const std::vector<std::string>& baseColumns = {}) {
    // The table has to be in the catalogue already; an unknown name throws here instead of
    // surfacing later as bad SQL.
    const TableDef* t = c.find(base);
    if (!t) throw std::invalid_argument("view over unknown table " + base);
    TableDef v;
    v.name = std::move(name);
    v.view = true;
    std::string select;
    auto addSelect = [&](const std::string& expr, const std::string& as) {
        if (!select.empty()) select += ", ";
        select += expr + " AS " + as;
    };
    if (baseColumns.empty()) {
        for (const auto& col : t->columns) {
            // A secret column is left out of both lists, so the view neither declares nor selects
            // it.
            if (col.secret) continue;
            v.columns.push_back(col);
            addSelect(alias + "." + col.name, col.name);
        }
    } else {
        for (const auto& n : baseColumns) {
            const ColumnDef* col = t->column(n);
            if (!col) throw std::invalid_argument("view column not in table: " + n);
            v.columns.push_back(*col);
            addSelect(alias + "." + col->name, col->name);
        }
    }
    for (const auto& e : extras) {
        auto cols = ParseColumns(e.column);
        // The text must declare exactly one column, because it is paired with a single expression.
        if (cols.size() != 1) throw std::invalid_argument("bad view column: " + e.column);
        ColumnDef col = cols.front();
        // The value is calculated or comes from a joined table, so it is no key of this view and
        // needs no default.
        col.key = false;
        col.defaultSql.clear();
        // Marks columns whose value can change with the date while the rows stay the same. The
        // by_birthday expression contains 'now' and is marked; a plain one such as t.name is not.
        col.clock = e.expr.find("'now'") != std::string::npos || e.expr.find("qv_getdate") != std::string::npos;
        // Has to come before the move below, which leaves col.name unspecified.
        addSelect(e.expr, col.name);
        v.columns.push_back(std::move(col));
    }
    v.viewSql = "SELECT " + select + " FROM " + from;
    return v;
}

// Balances of a house (h is the SQL of its houseid). Voided receipts (billstate 2) count for
// nothing; refunds are negative deposit lines.
std::string Arrears(const std::string& h) {
    // A receipt with ys_amt 100, ss_amt 60 and bj_amt 5 adds 35. Null amounts count as 0, and a
    // house without receipts gives 0. h is pasted in as SQL, so it must carry an outer alias: a
    // bare houseid would bind to q and no longer pick out one house.
    return "round(ifnull((SELECT sum(ifnull(q.ys_amt,0) - ifnull(q.ss_amt,0) - ifnull(q.bj_amt,0)) FROM ss_sale q "
           "WHERE q.houseid = " + h + " AND q.billstate <> 2), 0), 6)";
}
// Sums the receipt lines whose charge item has the given chargeflag. The result is not rounded, so
// callers can combine it first and round once.
std::string KindLines(const std::string& h, int kind) {
    return "ifnull((SELECT sum(l.amt) FROM ss_saledetail l JOIN ss_sale q ON q.saleid = l.saleid "
           "JOIN aa_chargeitem ci ON ci.chargeitemid = l.chargeitemid WHERE q.houseid = " + h +
           " AND q.billstate <> 2 AND ci.chargeflag = " + std::to_string(kind) + "), 0)";
}
std::string Deposit(const std::string& h) { return "round(" + KindLines(h, 4) + ", 6)"; }
// Kind 3 lines add to the balance and dk_amt on receipts draws it down: lines of 1000 against
// dk_amt of 250 and 150 leave 600. The sums are taken separately, since joining lines to receipts
// would count a receipt's dk_amt once per line.
std::string Prepaid(const std::string& h) {
    return "round(" + KindLines(h, 3) + " - ifnull((SELECT sum(q.dk_amt) FROM ss_sale q WHERE q.houseid = " + h +
           " AND q.billstate <> 2), 0), 6)";
}
// Null when the house has no receipt that counts, since max over no rows is null.
std::string LastCharge(const std::string& h) {
    return "(SELECT max(q.billdate) FROM ss_sale q WHERE q.houseid = " + h + " AND q.billstate <> 2)";
}

// This year's birthday; 29 February becomes 28 February in other years.
std::string BirthdayThisYear(const std::string& b) {
    const std::string y = "strftime('%Y','now','localtime')";
    const std::string yi = "CAST(" + y + " AS INTEGER)";
    // Birthdays are text with month and day at positions 6 to 10; anything shorter than 10
    // characters gives null. substr from 5 keeps the leading dash: '1990-05-17' in 2023 becomes
    // '2023-05-17'. '1988-02-29' becomes '2024-02-29' in 2024 but '2023-02-28' in 2023.
    return "CASE WHEN " + b + " IS NULL OR length(" + b + ") < 10 THEN NULL WHEN substr(" + b +
           ",6,5) = '02-29' AND NOT (" + yi + " % 4 = 0 AND (" + yi + " % 100 <> 0 OR " + yi +
           " % 400 = 0)) THEN " + y + " || '-02-28' ELSE " + y + " || substr(" + b + ",5,6) END";
}

}  // namespace

// Needs the base tables in the catalogue, since View copies their columns. Lookups are joined with
// LEFT JOIN, so a row whose id is null or matches nothing still appears, with null names.
void AddAccountViews(Catalog& c) {
    // The balances are subqueries on the houseid, not joins, so a house with many receipts stays
    // one row. picfile is always null, so the list carries no picture data. by_filename takes the
    // lowest picfileid that passes: with default pictures 7 (bm 1) and 9 (bm 0), both shown, it is
    // that of 9.
    c.add(View(c, "v_aa_houselist", "aa_house", "h",
               "aa_house h LEFT JOIN aa_housetype t ON t.housetypeid = h.housetypeid "
               "LEFT JOIN aa_department d ON d.departmentid = h.departmentid "
               "LEFT JOIN aa_housestatus s ON s.housestatusid = h.housestatusid "
               "LEFT JOIN aa_staff u ON u.staffid = h.updateopid",
               {{"by_housetype text50", "t.name"},
                {"by_department text50", "d.name"},
                {"by_housestatus text50", "s.name"},
                {"by_updateop text200", "u.name"},
                {"levelcode text50", "t.levelcode"},
                {"qkamt float", Arrears("h.houseid")},
                {"yjamt float", Deposit("h.houseid")},
                {"ysamt float", Prepaid("h.houseid")},
                {"newchargedate date", LastCharge("h.houseid")},
                {"by_birthday date", BirthdayThisYear("h.birthday")},
                {"picfile blob", "NULL"},
                // A confidential picture is never an owner's picture in a list.
                {"by_filename text100",
                 "(SELECT p.filename FROM aa_picfile p WHERE p.referbilltype = 0 AND p.refermasterid = h.houseid "
                 "AND p.showflag = 1 AND p.defaultflag <> 0 AND ifnull(p.bm, 0) = 0 ORDER BY p.picfileid LIMIT 1)"}}));

    // The formula is reached through the charge item, so a missing item leaves by_calcformula null
    // too.
    c.add(View(c, "v_aa_housechargeitemlist", "aa_housechargeitem", "hc",
               "aa_housechargeitem hc LEFT JOIN aa_chargeitem ci ON ci.chargeitemid = hc.chargeitemid "
               "LEFT JOIN aa_calcformula f ON f.calcformulaid = ci.calcformulaid",
               {{"by_chargeitemno text50", "ci.tablecode"},
                {"by_chargeitemname text200", "ci.name"},
                {"by_chargeflag int", "ci.chargeflag"},
                {"by_cycleflag int", "ci.cycleflag"},
                {"by_stepid int", "ci.stepid"},
                {"by_gtflag int", "ci.gtflag"},
                {"by_gtrate float", "ci.gtrate"},
                {"by_dfrate float", "ci.dfrate"},
                {"by_calcformula text50", "f.name"}}));

    c.add(View(c, "v_aa_chargeitemlist", "aa_chargeitem", "ci",
               "aa_chargeitem ci LEFT JOIN aa_chargeitemtype t ON t.chargeitemtypeid = ci.chargeitemtypeid "
               "LEFT JOIN aa_calcformula f ON f.calcformulaid = ci.calcformulaid "
               "LEFT JOIN aa_step st ON st.stepid = ci.stepid "
               "LEFT JOIN aa_staff u ON u.staffid = ci.updateopid",
               {{"by_chargeitemtype text50", "t.name"},
                {"by_calcformula text50", "f.name"},
                {"by_step text50", "st.name"},
                {"by_updateop text200", "u.name"},
                {"levelcode text50", "t.levelcode"},
                {"by_filename text100", "''"},
                {"picfile blob", "NULL"}}));

    // aa_staff is joined to itself: s is the listed person, u the one whose id is in updateopid.
    // by_departmentcode carries the department's billmark.
    c.add(View(c, "v_aa_stafflist", "aa_staff", "s",
               "aa_staff s LEFT JOIN aa_department d ON d.departmentid = s.departmentid "
               "LEFT JOIN aa_staff u ON u.staffid = s.updateopid",
               {{"by_department text50", "d.name"},
                {"by_departmentcode text10", "d.billmark"},
                {"by_updateop text200", "u.name"}}));

    // Five aliases of aa_staff serve the five staff ids of a receipt. The house status hangs on h,
    // so its join comes after that of aa_house. The by_t_ amounts and by_yjamt are balances of the
    // whole house, not of this receipt: a later receipt can change them on old ones too.
    c.add(View(c, "v_ss_sale", "ss_sale", "sa",
               "ss_sale sa LEFT JOIN aa_staff op ON op.staffid = sa.opid "
               "LEFT JOIN aa_house h ON h.houseid = sa.houseid "
               "LEFT JOIN aa_housestatus hs ON hs.housestatusid = h.housestatusid "
               "LEFT JOIN aa_staff zg ON zg.staffid = sa.zgid LEFT JOIN aa_staff kj ON kj.staffid = sa.kjid "
               "LEFT JOIN aa_staff sk ON sk.staffid = sa.skrid LEFT JOIN aa_staff yw ON yw.staffid = sa.ywyid "
               "LEFT JOIN aa_department d ON d.departmentid = sa.departmentid "
               "LEFT JOIN aa_chargetype ct ON ct.chargetypeid = sa.chargetypeid "
               "LEFT JOIN aa_section se ON se.sectionid = sa.sectionid",
               {{"by_op text200", "op.name"},
                {"by_houseno text50", "h.tablecode"},
                {"by_housename text200", "h.name"},
                {"by_housestatus text50", "hs.name"},
                {"by_marea float", "h.marea"},
                {"by_units float", "h.units"},
                {"by_floors float", "h.floors"},
                {"by_t_qkamt float", Arrears("sa.houseid")},
                {"by_t_yjamt float", Deposit("sa.houseid")},
                {"by_t_ysamt float", Prepaid("sa.houseid")},
                {"by_yjamt float", Deposit("sa.houseid")},
                {"by_zg text200", "zg.name"},
                {"by_kj text200", "kj.name"},
                {"by_skr text200", "sk.name"},
                {"by_ywy text200", "yw.name"},
                {"by_department text50", "d.name"},
                {"by_chargetype text50", "ct.name"},
                {"by_section text50", "se.name"}}));

    // Item names, flags and rates are read from aa_chargeitem as it stands now, so editing an item
    // changes what the lines of old receipts show here.
    c.add(View(c, "v_ss_saledetail", "ss_saledetail", "sd",
               "ss_saledetail sd LEFT JOIN aa_chargeitem ci ON ci.chargeitemid = sd.chargeitemid "
               "LEFT JOIN aa_calcformula f ON f.calcformulaid = ci.calcformulaid",
               {{"by_chargeitemno text50", "ci.tablecode"},
                {"by_chargeitemname text200", "ci.name"},
                {"by_chargeflag int", "ci.chargeflag"},
                {"by_cycleflag int", "ci.cycleflag"},
                {"by_dfrate float", "ci.dfrate"},
                {"by_gtflag int", "ci.gtflag"},
                {"by_gtrate float", "ci.gtrate"},
                {"by_stepid int", "ci.stepid"},
                {"by_calcformula text50", "f.name"}}));

    // Both tables have the two staff ids these joins use, so one definition serves v_oa_callboard
    // and v_oa_note.
    for (const char* board : {"oa_callboard", "oa_note"}) {
        c.add(View(c, std::string("v_") + board, board, "n",
                   std::string(board) + " n LEFT JOIN aa_staff op ON op.staffid = n.opid "
                                        "LEFT JOIN aa_staff u ON u.staffid = n.updateopid",
                   {{"by_op text200", "op.name"}, {"by_updateop text200", "u.name"}}));
    }

    // The type test stands in the ON clause, not in a WHERE, so messages of other types keep their
    // row. With referbilltype 2 and referbillid 15 the message shows the billcode of receipt 15;
    // with referbilltype 5 it shows its own.
    c.add(View(c, "v_oa_sms", "sm_sms", "m",
               "sm_sms m LEFT JOIN aa_staff op ON op.staffid = m.opid "
               "LEFT JOIN ss_sale sa ON m.referbilltype IN (1, 2, 3) AND sa.saleid = m.referbillid",
               {{"by_billstate text20",
                 "CASE m.billstate WHEN 0 THEN '待发送' WHEN 1 THEN '已发送' WHEN 2 THEN '发送失败' ELSE '' END"},
                {"by_op text200", "op.name"},
                {"by_referbillcode text50", "CASE WHEN m.referbilltype IN (1, 2, 3) THEN sa.billcode ELSE m.billcode END"}}));

    c.add(View(c, "v_xt_log", "xt_log", "g", "xt_log g LEFT JOIN aa_staff op ON op.staffid = g.opid",
               {{"by_op text200", "op.name"}, {"by_opcode text50", "op.tablecode"}}));

    // Only the table columns named in the last argument are carried, so a new column of
    // aa_housechargeitem must be added there to appear. useflag is worked out: 0 if the house
    // exists and neither it nor the charge item has a nonzero useflag, else 1. by_newchargedate
    // and by_yjamt belong to the house and repeat on each of its rows.
    c.add(View(c, "v_xt_warnlist", "aa_housechargeitem", "hc",
               "aa_housechargeitem hc LEFT JOIN aa_house h ON h.houseid = hc.houseid "
               "LEFT JOIN aa_chargeitem ci ON ci.chargeitemid = hc.chargeitemid",
               {{"useflag flag",
                 "CASE WHEN h.houseid IS NOT NULL AND ifnull(h.useflag,0) = 0 AND ifnull(ci.useflag,0) = 0 THEN 0 ELSE 1 END"},
                {"departmentid int", "h.departmentid"},
                {"by_houseno text50", "h.tablecode"},
                {"by_housename text200", "h.name"},
                {"by_linkman text50", "h.linkman"},
                {"by_phone text100", "h.phone"},
                {"by_wxcode text50", "h.wxcode"},
                {"by_qq text50", "h.qq"},
                {"by_rcvdate date", "h.rcvdate"},
                {"by_enterdate date", "h.enterdate"},
                {"by_htstartdate date", "h.htstartdate"},
                {"by_htenddate date", "h.htenddate"},
                {"by_newchargedate date", LastCharge("hc.houseid")},
                {"by_yjamt float", Deposit("hc.houseid")},
                {"by_remark text255", "h.remark"},
                {"by_marea float", "h.marea"},
                {"by_floors float", "h.floors"},
                {"by_chargeitemno text50", "ci.tablecode"},
                {"by_chargeitemname text200", "ci.name"},
                {"by_chargeflag int", "ci.chargeflag"},
                {"by_cycleflag int", "ci.cycleflag"},
                {"by_gtflag int", "ci.gtflag"}},
               {"housechargeitemid", "houseid", "chargeitemid", "startdate", "enddate", "startqty", "endqty", "qty",
                "price", "amt", "remark", "sf_smsqty", "sf_smsdate"}));

    // refermasterid is a house id for referbilltype 0 and a staff id for 1. Testing the type in
    // each join keeps house 5 and staff 5 apart. Other types give null in both columns.
    c.add(View(c, "v_aa_picfilelist", "aa_picfile", "p",
               "aa_picfile p LEFT JOIN aa_house h ON p.referbilltype = 0 AND h.houseid = p.refermasterid "
               "LEFT JOIN aa_staff s ON p.referbilltype = 1 AND s.staffid = p.refermasterid",
               {{"by_refercode text50", "CASE p.referbilltype WHEN 0 THEN h.tablecode WHEN 1 THEN s.tablecode END"},
                {"by_refername text200", "CASE p.referbilltype WHEN 0 THEN h.name WHEN 1 THEN s.name END"}}));
}

}  // namespace qv::server
