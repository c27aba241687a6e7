#pragma once
// The reads of one record the client sends to the tables that grow with the office (owners,
// receipts, their lines, attachments, the log), each built by the client's own condition
// builder where one exists, with the keys and codes of the rows they are to find.
#include <string>
#include <vector>

#include "client/core/rights/Rights.h"

namespace qv::test {

struct LookUpKeys {
    std::string houseCode;  // an owner's house number
    int houseId = 0;        // the same owner
    int saleId = 0;         // one of his receipts
    int houseChargeItemId = 0;  // one of his fixed charge items
    int logFlag = 0;        // the kind of record the log rows of the receipt name
};

struct ClientLookUp {
    std::string what;  // who sends it
    std::string table, fields, sort, condition;
    bool paged = false;  // read page by page (a list with a pager)
};

// As the windows send them for the session: an operator kept to his area adds his own
// condition where the windows add it.
std::vector<ClientLookUp> ClientLookUps(const LookUpKeys& keys, const RightsSession& session = {});

}  // namespace qv::test
