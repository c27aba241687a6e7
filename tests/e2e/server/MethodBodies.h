#pragma once
// Request bodies of the client's windows, member for member in the client's order, for the
// methods beyond the generic table methods.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/server/QvClient.h"

namespace qv::test {

Json Envelope(const QvClient& c);

// "XT_ColCfg/": rows are the value texts after "staffid,gridname," (the operator id and the
// grid name are put in front as the column editor does).
Json ColCfgBody(const QvClient& c, const std::string& grid, const std::string& columns,
                const std::vector<std::string>& rows);
Json ColCopyBody(const QvClient& c, const std::string& grid, int source, const std::vector<int>& targets);

struct Sms {
    int64_t id;
    std::string mobile, linkman, content;
};
// "AA_OA_Mysms/": the "snddata" arrays first, then the envelope and the rest.
Json SmsBody(const QvClient& c, int referType, const std::vector<Sms>& messages);

// "AA_EditBill/" of the system settings dialog: edited rows of both tables as
// (SET list, key) pairs.
Json SettingsBody(const QvClient& c, const std::vector<std::pair<std::string, int64_t>>& settings,
                  const std::vector<std::pair<std::string, int64_t>>& rules);

// "AA_Tree1/" of the category window and its node editor. Insert: the name, mnemonic code and
// code as typed (quotes are doubled here as the client does; an empty code asks the server to
// number the node). Update: the SET list and "checkfld" as sent.
Json TreeInsertBody(const QvClient& c, const std::string& table, const std::string& name, const std::string& namecode,
                    int64_t parent, const std::string& code);
Json TreeUpdateBody(const QvClient& c, const std::string& table, int64_t id, int64_t parent, const std::string& set,
                    const std::string& checkfld);
Json TreeDeleteAllBody(const QvClient& c, const std::string& table);
// The client's quoting of a typed text: every single quote doubled.
std::string Quoted(const std::string& text);

// "PR_Print/" of a receipt's print data: part 0 its header, 1 its lines (key 0: the designer's).
Json PrintBody(const QvClient& c, int64_t key, int part);

// A client logged in as the operator (account set 1).
std::unique_ptr<QvClient> LoggedIn(const std::string& baseUrl, int op, const std::string& password);

}  // namespace qv::test
