/*
 * Builds the JSON request bodies that server tests send, taking the account and operator ids from
 * a QvClient; apart from LoggedIn, nothing here talks to the server. Most builders start from
 * Envelope and add their own members, with ids and counts written as text. Lists become numbered
 * members counted from 0 beside a count member, so the two have to agree. Envelope reads the ids
 * the client holds at that moment, so log in before building a body.
 */
#include "tests/e2e/server/MethodBodies.h"

#include <gtest/gtest.h>

namespace qv::test {

Json Envelope(const QvClient& c) {
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(c.account);
    b["opid"] = std::to_string(c.op);
    return b;
}

Json ColCfgBody(const QvClient& c, const std::string& grid, const std::string& columns,
                const std::vector<std::string>& rows) {
    Json b = Envelope(c);
    b["gridname"] = grid;
    b["rowcnt"] = std::to_string(rows.size());
    b["fldname"] = "staffid,gridname," + columns;
    // For operator 7, grid "g" and the row "'a',1" insertdata0 holds ["7,'g','a',1"]. The row text
    // goes in unchanged, so it must bring its own quotes and follow the order of the columns.
    for (size_t i = 0; i < rows.size(); ++i)
        b["insertdata" + std::to_string(i)] = Json::array({std::to_string(c.op) + ",'" + grid + "'," + rows[i]});
    return b;
}

Json ColCopyBody(const QvClient& c, const std::string& grid, int source, const std::vector<int>& targets) {
    Json b = Envelope(c);
    b["gridname"] = grid;
    b["souid"] = std::to_string(source);
    b["rowcnt"] = std::to_string(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) b["insertdata" + std::to_string(i)] = Json::array({std::to_string(targets[i])});
    return b;
}

Json SmsBody(const QvClient& c, int referType, const std::vector<Sms>& messages) {
    Json b;
    for (size_t i = 0; i < messages.size(); ++i) {
        const Sms& m = messages[i];
        // The id stays a JSON number here, unlike the ids and counts below, which are sent as
        // text.
        b["snddata" + std::to_string(i)] = Json::array({m.id, m.mobile, m.linkman, m.content});
    }
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(c.account);
    b["opid"] = std::to_string(c.op);
    b["sndflag"] = "0";
    b["sndtbid"] = "0";
    b["sndcnt"] = std::to_string(messages.size());
    b["billtype"] = "0";
    b["referbilltype"] = std::to_string(referType);
    return b;
}

namespace {
// Writes one table's block under the suffix n. The edit rows are numbered through editNo across
// all blocks: two settings and one rule give editcnt0 "2", editcnt1 "1" and the rows editdata0 to
// editdata2. Restarting the number per block would overwrite the first table's rows.
void AddBlock(Json& b, int n, const std::string& table, const std::string& key,
              const std::vector<std::pair<std::string, int64_t>>& edits, int* editNo) {
    const std::string no = std::to_string(n);
    b["detailtbname" + no] = table;
    b["insertcnt" + no] = "0";
    b["editcnt" + no] = std::to_string(edits.size());
    for (const auto& [set, id] : edits) {
        const std::string row = key + "=" + std::to_string(id);
        b["editdata" + std::to_string((*editNo)++)] = Json::array({set, row, key + "=0", row});
    }
    b["delcnt" + no] = "0";
}
}  // namespace

Json SettingsBody(const QvClient& c, const std::vector<std::pair<std::string, int64_t>>& settings,
                  const std::vector<std::pair<std::string, int64_t>>& rules) {
    Json b = Envelope(c);
    // Creates the members in a fixed order before the values are filled in; masterpk,
    // masterfldname, masterfldcontent and billid stay empty.
    for (const char* m : {"modalflag", "billflag", "updateflag", "tbid", "masterpk", "masterfldname", "masterfldcontent",
                          "passflag", "tbcnt", "picfilecnt", "billid"})
        b[m] = "";
    b["modalflag"] = "100";
    b["billflag"] = "0";
    b["updateflag"] = "0";
    b["tbid"] = "0";
    b["passflag"] = "0";
    b["tbcnt"] = "2";
    b["picfilecnt"] = "0";
    int editNo = 0;
    AddBlock(b, 0, "xt_accountset", "accountsetid", settings, &editNo);
    AddBlock(b, 1, "xt_billconfig", "billconfigid", rules, &editNo);
    return b;
}

std::string Quoted(const std::string& text) {
    std::string out;
    // Works byte by byte, which is fine for UTF-8, as no multi-byte character contains the quote's
    // byte.
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out;
}

namespace {
// Drops the three-character prefix: "aa_housetype" gives "housetypeid". A name shorter than three
// characters makes substr throw.
std::string KeyOf(const std::string& table) { return table.substr(3) + "id"; }
}  // namespace

Json TreeInsertBody(const QvClient& c, const std::string& table, const std::string& name, const std::string& namecode,
                    int64_t parent, const std::string& code) {
    Json b = Envelope(c);
    b["treeflag"] = "0";
    b["tbname"] = table;
    b["fldcontent"] = "'" + Quoted(name) + "','" + Quoted(namecode) + "'," + std::to_string(parent);
    // An empty code puts a fixed text into the condition, while tbcode below stays empty.
    b["condition"] = "tablecode='" + (code.empty() ? std::string("qrv2020") : Quoted(code)) + "'";
    b["keyid"] = KeyOf(table);
    b["parentid"] = std::to_string(parent);
    b["tbcode"] = Quoted(code);
    return b;
}

Json TreeUpdateBody(const QvClient& c, const std::string& table, int64_t id, int64_t parent, const std::string& set,
                    const std::string& checkfld) {
    Json b = Envelope(c);
    b["treeflag"] = "1";
    b["updateflag"] = "0";
    b["tbname"] = table;
    // Unlike the names in TreeInsertBody, the SET list is not quoted here; the caller passes its
    // texts through Quoted first.
    b["fldcontent"] = set;
    b["checkfld"] = checkfld;
    b["keyid"] = KeyOf(table);
    b["tbid"] = std::to_string(id);
    b["parentid"] = std::to_string(parent);
    return b;
}

Json TreeDeleteAllBody(const QvClient& c, const std::string& table) {
    Json b = Envelope(c);
    b["treeflag"] = "2";
    b["tbname"] = table;
    return b;
}

Json PrintBody(const QvClient& c, int64_t key, int part) {
    Json b = Envelope(c);
    b["flag"] = "0";
    b["flag1"] = "0";
    b["flag2"] = std::to_string(part);
    b["tbid"] = std::to_string(key);
    b["condition"] = "";
    return b;
}

std::unique_ptr<QvClient> LoggedIn(const std::string& baseUrl, int op, const std::string& password) {
    auto c = std::make_unique<QvClient>(baseUrl);
    Reply r = c->login(1, op, password);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A
    // refused login is recorded as a failure, but the caller still gets a non-null client.
    EXPECT_EQ(r.str("myresult"), "0") << r.raw;
    return c;
}

}  // namespace qv::test
