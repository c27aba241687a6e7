#pragma once
// Request bodies of the client's windows, member for member in the client's order, for the
// methods beyond the generic table methods.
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

// A client logged in as the operator (account set 1).
std::unique_ptr<QvClient> LoggedIn(const std::string& baseUrl, int op, const std::string& password);

}  // namespace qv::test
