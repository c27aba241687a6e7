// Tables of one account set. Views are in AccountViews.cpp.
#include "server/storage/AccountSchema.h"

namespace qv::server {

namespace {

// Builds a definition from a compact column text, "name type" pairs parted by semicolons. The
// indexes are complete CREATE INDEX statements and are stored as given.
TableDef Table(std::string name, std::string_view columns, std::vector<std::string> indexes = {}) {
    TableDef t;
    t.name = std::move(name);
    t.columns = ParseColumns(columns);
    t.indexSql = std::move(indexes);
    return t;
}

// Every dictionary has the same shape.
TableDef Dictionary(const std::string& name, const std::string& key, int nameSize, std::string_view extra = {}) {
    // For aa_remark this gives "remarkid key; name text255; namecode text255; defaultflag flag;
    // useflag flag", and the extra column "typeflag int0" follows.
    std::string columns = key + " key; name text" + std::to_string(nameSize) + "; namecode text" +
                       std::to_string(nameSize) + "; defaultflag flag; useflag flag";
    // The separator is added here, so extra must not begin with one.
    if (!extra.empty()) columns += "; " + std::string(extra);
    return Table(name, columns);
}

// Codes are unique where they are not empty; the duplicate tests give the friendly message,
// the index keeps the rule when two saves race.
std::string UniqueCode(const std::string& table, const std::string& column = "tablecode") {
    // For aa_staff the index is ux_aa_staff_tablecode. The table is part of the name because index
    // names are shared by the whole SQLite database. Any number of rows may have a NULL or empty
    // code, since the WHERE clause leaves them out of the index.
    return "CREATE UNIQUE INDEX ux_" + table + "_" + column + " ON " + table + "(" + column + ") WHERE " + column +
           " IS NOT NULL AND " + column + " <> ''";
}

// The unique index is partial, and SQLite cannot take it for column = 'X' (an equality does
// not imply <> ''): look-ups by code go through a plain index of their own. Every start adds
// it to an account set made before it.
std::string CodeLookup(const std::string& table, const std::string& column = "tablecode") {
    // The prefix ix_ keeps this name apart from the ux_ index that UniqueCode makes on the same
    // column; with one name for both, the second CREATE would fail.
    return "CREATE INDEX ix_" + table + "_" + column + " ON " + table + "(" + column + ")";
}

}  // namespace

// Describes the tables one after another and hands each definition to the catalog. Tables point at
// each other through integer columns such as houseid. The column texts declare no foreign keys, so
// these links rest on matching names and values, and renaming a key means renaming it in every
// table that refers to it.
void AddAccountTables(Catalog& c) {
    c.add(Table("aa_department",
                "departmentid key; name text50; namecode text50; controller text50; billmark text10; "
                "remark text100; useflag flag"));

    // Kept in a variable, unlike most tables here, because droppedIndexes has to be filled in
    // before the definition is moved into the catalog.
    TableDef houses = Table("aa_house",
                "houseid key; name text200; namecode text200; tablecode text50; phone text100; housetypeid int; "
                "sex text20; linkman text50; wxcode text50; idcard text50; birthday date; e_mail text50; qq text50; "
                "departmentid int; housestatusid int; rcvdate date; zxstartdate date; zxenddate date; enterdate date; "
                "htstartdate date; htenddate date; marea float0; units float0; floors float0; remark text255; "
                "useflag flag; startdate date; updatetime datetime; updateopid int; ht_smsqty int0; ht_smsdate datetime; "
                "sr_smsqty int0; sr_smsdate datetime; yz_smsqty int0; yz_smsdate datetime",
                // Owner lists page over the houses in use ("useflag=0") in key order: the partial
                // index holds exactly those keys in that order. An index of the flag itself would
                // be taken for "useflag=0 and tablecode='…'" by a planner without statistics, and
                // walk every owner in use: no index leads with a yes/no column.
                {UniqueCode("aa_house"), CodeLookup("aa_house"), "CREATE INDEX ix_aa_house_department ON aa_house(departmentid)",
                 "CREATE INDEX ix_aa_house_inuse ON aa_house(houseid) WHERE useflag = 0"});
    // A name listed here must not also stand among the indexes above, or the definition would
    // contradict itself.
    houses.droppedIndexes = {"ix_aa_house_useflag"};
    c.add(std::move(houses));

    // Links a house to a charge item, with a period, quantities, price and amount of its own.
    // There is an index for each direction, from the house and from the item. Neither is unique,
    // so the same item may occur several times for one house.
    c.add(Table("aa_housechargeitem",
                "housechargeitemid key; houseid int; chargeitemid int; startdate date; enddate date; startqty float0; "
                "endqty float0; qty float0; price float0; amt float0; remark text255; sf_smsqty int0; sf_smsdate datetime",
                {"CREATE INDEX ix_aa_housechargeitem_house ON aa_housechargeitem(houseid)",
                 "CREATE INDEX ix_aa_housechargeitem_item ON aa_housechargeitem(chargeitemid)"}));

    // Both tables have the same shape, with parentid for the row above. Their keys are the
    // housetypeid of aa_house and the chargeitemtypeid of aa_chargeitem.
    for (const char* tree : {"aa_housetype", "aa_chargeitemtype"}) {
        // Drops the three characters "aa_": aa_housetype becomes housetypeid. A name added to the
        // loop needs a prefix of the same length.
        std::string key = std::string(tree).substr(3) + "id";
        c.add(Table(tree, key + " key; parentid int; name text50; namecode text50; tablecode text50; levelcode text50",
                    {UniqueCode(tree), CodeLookup(tree)}));
    }

    // chargeitemtypeid, calcformulaid and stepid lead to aa_chargeitemtype, aa_calcformula and
    // aa_step. The price here is separate from the one in aa_housechargeitem, so changing one in
    // SQL leaves the other as it was.
    c.add(Table("aa_chargeitem",
                "chargeitemid key; name text200; namecode text200; tablecode text50; price float0; chargeitemtypeid int; "
                "chargeflag int0; cycleflag int0; calcformulaid int; stepid int; gtflag int0; gtrate float1; dfrate float1; "
                "remark text255; useflag flag; startdate date; updatetime datetime; updateopid int",
                {UniqueCode("aa_chargeitem"), CodeLookup("aa_chargeitem")}));

    // The key names are those other tables use to refer here: housestatusid in aa_house, stepid
    // and calcformulaid in aa_chargeitem, chargetypeid and sectionid in ss_sale, printwayid in
    // aa_staff.
    c.add(Dictionary("aa_housestatus", "housestatusid", 50));
    c.add(Dictionary("aa_step", "stepid", 50));
    c.add(Dictionary("aa_calcformula", "calcformulaid", 50));
    c.add(Dictionary("aa_chargetype", "chargetypeid", 50));
    c.add(Dictionary("aa_section", "sectionid", 50));
    c.add(Dictionary("aa_remark", "remarkid", 255, "typeflag int0"));
    c.add(Dictionary("aa_phrase", "phraseid", 255));
    c.add(Dictionary("aa_printway", "printwayid", 50));

    // The rows of one aa_step entry, each with a price for a range from startqty to endqty. The
    // definition itself does not stop ranges from overlapping or leaving gaps.
    c.add(Table("aa_stepitem",
                "stepitemid key; stepid int; startqty float0; endqty float0; price float0; remark text100; useflag flag",
                {"CREATE INDEX ix_aa_stepitem_step ON aa_stepitem(stepid)"}));

    // pwd is declared with the type secret, not as text. That type is what sets it apart from the
    // other columns, so it must survive any change to this list.
    c.add(Table("aa_staff",
                "staffid key; name text200; namecode text200; tablecode text50; phone text100; birthday date; sex text20; "
                "place text50; education text50; professional text50; school text50; job text50; departmentid int; "
                "entrydate date; leavedate date; idcard text50; zip text50; adr text50; wxcode text50; e_mail text50; "
                "qq text50; remark text500; useflag flag; loginflag_p flag; loginflag_m flag; gly_flag flag; zg_flag flag; "
                "kj_flag flag; sk_flag flag; ywy_flag flag; startdate date; updatetime datetime; updateopid int; "
                "idlemin int0; printwayid int; pwd secret",
                {UniqueCode("aa_staff"), CodeLookup("aa_staff")}));

    // One row per staff member and code. tablecode repeats from one staff member to the next, so
    // it gets no unique index here, unlike the tablecode of the other tables.
    c.add(Table("xt_authoritydetail", "authoritydetailid key; staffid int; tablecode text7",
                {"CREATE INDEX ix_xt_authoritydetail_staff ON xt_authoritydetail(staffid)"}));

    // Holds grid column settings per staff member. The index leads with staffid, so it serves a
    // search by staff member alone or with gridname, but not one by gridname alone.
    c.add(Table("aa_stafflvcfg",
                "stafflvcfgid key; staffid int; gridname text50; m_colno int0; m_showflag flag; m_colcaption text100; "
                "m_colwidth int0; d_colcaption text100; s_truecolname text100; s_bycolname text100; d_colproperties int0; "
                "d_readonly flag; d_decimalplaces int; d_coldisplayformat text50; d_footer flag; d_totalfooterkind int0; "
                "d_totalfooterposition int0; d_groupfooter flag; d_groupfooterkind int0; d_groupfooterposition int0; "
                "d_group flag; d_popupcontrolflag int0",
                {"CREATE INDEX ix_aa_stafflvcfg_staff ON aa_stafflvcfg(staffid, gridname)"}));

    // The digit boxes of an amount: 分 … 仟亿 (the highest may carry the rest and the currency mark).
    const std::string digits =
        "f1 text10; j1 text10; y1 text10; s1 text10; b1 text10; q1 text10; w1 text10; sw1 text10; bw1 text10; "
        "qw1 text10; yy1 text10; sy1 text10; by1 text10; qy1 text50";

    // The text before digits ends with a separator and the text after begins with one, because
    // digits has neither. The joined string is a temporary that lives until Table() has returned.
    // Receipts without a billcode can stand side by side, as UniqueCode skips empty codes.
    c.add(Table("ss_sale",
                "saleid key; billcode text50; billdate date; billsource int0; billtype int0; opid int; houseid int; "
                "linkman text50; phone text100; zgid int; kjid int; skrid int; ywyid int; departmentid int; "
                "chargetypeid int; sectionid int; m_remark text255; xm_amt float0; bj_amt float0; zn_amt float0; "
                "t_amt float0; dk_amt float0; yh_amt float0; ys_amt float0; ss_amt float0; cnamt text100; " +
                    digits +
                    "; billstate int0; printqty int0; dj_smsqty int0; dj_smsdate datetime; empdate datetime; "
                    "zfdate datetime",
                {UniqueCode("ss_sale", "billcode"), CodeLookup("ss_sale", "billcode"),
                 "CREATE INDEX ix_ss_sale_house ON ss_sale(houseid)",
                 "CREATE INDEX ix_ss_sale_billdate ON ss_sale(billdate)"}));

    // The lines of a receipt, found through saleid. Period, quantities, price and amount are
    // columns of the line itself, so a later change to the aa_housechargeitem row does not alter a
    // receipt already written. A change to digits alters this table and ss_sale together.
    c.add(Table("ss_saledetail",
                "saledetailid key; saleid int; chargeitemid int; housechargeitemid int; startdate date; enddate date; "
                "startqty float0; endqty float0; qty float0; price float0; amt float0; d_remark text255; " +
                    digits,
                {"CREATE INDEX ix_ss_saledetail_sale ON ss_saledetail(saleid)",
                 "CREATE INDEX ix_ss_saledetail_item ON ss_saledetail(chargeitemid)"}));

    // Settings as pairs of cfgkey and cfgvalues, with every value held as text. No index guards
    // cfgkey, so the table alone does not prevent a key from occurring twice.
    c.add(Table("xt_accountset",
                "accountsetid key; cfgkey text50; cfgvalues text255; name text100; remark text255; typeflag int0"));

    // How the numbers of each billtype are put together. startno is text, which keeps leading
    // zeros: "0001" stays four characters long. The number last given is not here but in
    // qv_billcounter.
    c.add(Table("xt_billconfig",
                "billconfigid key; billtype text50; billmark text20; codetype text20; separator text10; startno text20; "
                "dateseparator flag; notype flag; departmentlimit flag; example text100"));

    // webpwd has a write-only type where webname is plain text. The six templates are separate
    // columns, so a seventh would need a new column and not just a new row.
    c.add(Table("oa_smsconfig",
                "smsconfigid key; sendtype int0; defaulttemplet int0; webname text50; webpwd writeonly50; templet1 memo; "
                "templet2 memo; templet3 memo; templet4 memo; templet5 memo; templet6 memo"));

    // opdate and opid stand beside updatetime and updateopid, so a later edit can be recorded
    // without overwriting the first pair.
    c.add(Table("oa_callboard",
                "callboardid key; title text50; content memo; startdate datetime; enddate datetime; opdate datetime; "
                "opid int; updatetime datetime; updateopid int; viewcnt int0"));

    // There is no index besides the key, so a search by opid or flag reads the whole table.
    c.add(Table("oa_note",
                "noteid key; title text50; content memo; flag int0; opdate datetime; opid int; updatetime datetime; "
                "updateopid int"));

    // referbillid has to be read together with referbilltype, which says what kind of record the
    // number belongs to. The index is on createdate, so a search by senddate gets no help from it.
    c.add(Table("sm_sms",
                "smsid key; billstate int0; opid int; createdate datetime; senddate datetime; linkman text50; "
                "mobile text20; content memo; billcode text50; referbilltype int0; referbillid int0",
                {"CREATE INDEX ix_sm_sms_createdate ON sm_sms(createdate)"}));

    // House and contact are held as text and not as a houseid, so these rows do not follow later
    // changes in aa_house. Unlike sm_sms, there is no referbilltype beside referbillid.
    c.add(Table("sm_smstmp",
                "smstmpid key; sendqty int0; senddate datetime; houseno text50; housename text200; linkman text50; "
                "phone text100; sendcontent memo; referbillcode text50; referbillid int0"));

    // The first index leads with logflag, so a search for a bill's entries should give logflag
    // along with billid to use it fully. Searches by time have the index on opdate.
    c.add(Table("xt_log",
                "logid key; billid int; logflag int0; loginflag int0; opid int; opdate datetime; billcode text50; "
                "opcontent text500",
                {"CREATE INDEX ix_xt_log_bill ON xt_log(logflag, billid)",
                 "CREATE INDEX ix_xt_log_opdate ON xt_log(opdate)"}));

    // The first index finds the files of one record by its type and master id; referdetailid is
    // then compared row by row. The filename index is not unique, so two rows may share a name.
    c.add(Table("aa_picfile",
                "picfileid key; opid int; opdate datetime; referbilltype int0; refermasterid int; referdetailid int; "
                "defaultflag flag; bm flag; username text255; filename text100; remark text255; filetype text20; "
                "filesize text20; filepath text255; upstatus int0; showflag int0",
                {"CREATE INDEX ix_aa_picfile_refer ON aa_picfile(referbilltype, refermasterid)",
                 "CREATE INDEX ix_aa_picfile_filename ON aa_picfile(filename)"}));

    // Running numbers of the bill-number rules: one row per rule, period and area; a number once
    // given is never given again.
    TableDef counters = Table("qv_billcounter", "counterkey tkey; lastno int0");
    // Set before the move below, after which counters must not be relied on. This table and
    // qv_savekey are the ones marked internal here.
    counters.internal = true;
    c.add(std::move(counters));

    // Keys of repeated saves ("Idempotency-Key" of a new receipt): the first result of a key is
    // the answer to every repeat of the same body (its digest kept beside), for a week.
    TableDef saveKeys = Table("qv_savekey", "savekey tkey; opid int; saleid int; createtime datetime; bodyhash text100",
                              {"CREATE INDEX ix_qv_savekey_time ON qv_savekey(createtime)"});
    // The index on createtime lets keys past their week be found without reading the whole table.
    saveKeys.internal = true;
    c.add(std::move(saveKeys));
}

}  // namespace qv::server
