#pragma once
// A scripted client of the protocol: one libcurl handle (keep-alive, cookies kept), requests as
// ordered JSON bodies, replies checked for the {"result":[{…}]} shape and pure ASCII.
#include <map>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "common/MemTable.h"

namespace qv::test {

using Json = nlohmann::ordered_json;

struct Reply {
    long status = 0;
    std::string raw;
    Json result;  // element 0 of "result" (null when the reply had another shape)
    bool ascii = true;
    std::string str(const char* member) const;
    bool ok() const { return result.is_object(); }
};

class QvClient {
public:
    explicit QvClient(std::string baseUrl);
    ~QvClient();
    QvClient(const QvClient&) = delete;
    QvClient& operator=(const QvClient&) = delete;

    Reply post(const std::string& method, const Json& body, const std::vector<std::string>& headers = {});
    Reply postRaw(const std::string& path, const std::string& body, const std::vector<std::string>& headers = {});

    // The protocol's steps.
    Reply link(const std::string& accessCode = "", const std::string& user = "Iftcbt_Jqtdw",
               const std::string& password = "Tab_Visit478");
    Reply login(int account, int op, const std::string& pwd, int status = 1, int oldOp = -1);
    // A login of one operator among many at once: beyond the password checks the server runs at a
    // time for him it answers "busy", and this tries again a moment later, as a user would.
    Reply loginWhenFree(int account, int op, const std::string& pwd);
    Reply logout();
    Reply read(const std::string& table, const std::string& fields, const std::string& condition,
               const std::string& sort = "", int flag = 0, int page = 1);
    Reply insert(const std::string& table, const std::string& fields, const std::string& values,
                 const std::string& condition, const std::string& repeat, const std::string& key, int billflag = 0,
                 int billid = 0);
    Reply update(const std::string& table, const std::string& set, const std::string& checkid,
                 const std::string& checkfld, const std::string& condition);
    Reply remove(const std::string& table, const std::string& condition);

    int account = 1;
    int op = 0;
    // Off: replies keep only status and raw text (a benchmark compares the text itself).
    bool parseReplies = true;
    std::string guid = "{0F8FAD5B-D9CB-469F-A165-70867728950E}";

    // The loopback address the client's connections come from (127.0.0.1 unless set).
    void setLocalAddress(const std::string& address);

    // Cookies of the handle ("Netscape" lines), and replacing them (to steal a session).
    std::vector<std::string> cookies();
    void setCookie(const std::string& netscapeLine);
    void clearCookies();

private:
    CURL* curl_;
    std::string base_;
};

// Decodes "datacontent" into a table; false when the member is empty or does not decode.
bool LoadDataset(const Reply& r, MemTable& table);
std::vector<std::string> ColumnNames(const MemTable& t);

}  // namespace qv::test
