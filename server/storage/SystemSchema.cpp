// Tables of the system file: account sets, server settings, company profile, logins and the
// print styles uploaded to the server.
#include "server/storage/AccountSchema.h"

namespace qv::server {

void AddSystemTables(Catalog& c) {
    auto table = [&](const char* name, std::string_view columns, std::vector<std::string> indexes = {}) {
        TableDef t;
        t.name = name;
        t.columns = ParseColumns(columns);
        t.indexSql = std::move(indexes);
        t.internal = true;
        c.add(std::move(t));
    };
    // dbfile is relative to the data folder.
    table("xt_sysinfo", "sysinfoid key; accountname text100; useflag flag; dbfile text255; createdate datetime; remark text255");
    table("xt_serverconfig", "cfgkey tkey; cfgvalue text500; remark text255");
    table("xt_company", "companyid key; reg_name text200; reg_linkman text50; reg_tel text100; reg_fax text100; "
                        "reg_adr text255; reg_zip text20");
    // A login: the cookie's token is kept only as its hash.
    table("xt_session",
          "sessionid key; tokenhash text100; loginguid text50; accountid int; opid int; loginclt text255; "
          "loginmachine text500; logintime datetime; lastseen datetime; logouttime datetime; endreason text50",
          {"CREATE UNIQUE INDEX ux_xt_session_token ON xt_session(tokenhash)"});
    table("xt_printstyle",
          "PrintFile tkey; postdatetime datetime; stylename text100; DefaultName text50; MydefineName text100; "
          "curno int0; flag1 int0; flag2 int0; qty int0; defaultstyle flag; remark text255; postop text200; "
          "postaccountid int");
}

const Catalog& Catalog::Account() {
    static const Catalog catalog = [] {
        Catalog c;
        AddAccountTables(c);
        AddAccountViews(c);
        return c;
    }();
    return catalog;
}

const Catalog& Catalog::System() {
    static const Catalog catalog = [] {
        Catalog c;
        AddSystemTables(c);
        return c;
    }();
    return catalog;
}

}  // namespace qv::server
