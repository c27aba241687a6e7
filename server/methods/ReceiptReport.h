#pragma once
// "RE_Report/": the receipt statistics.
//
// reportflag "0" (detail, right 0101702): one row per receipt line,
//   SELECT <line columns>, <header columns the line lacks> FROM v_ss_saledetail a
//   JOIN v_ss_sale b ON b.saleid = a.saleid WHERE <condition1> ORDER BY <sort>
// The header's balance columns are left out: no layout names them and each costs a sub-query
// per row.
// reportflag "1" (total, right 0101802): one row per grouping value (and month),
//   SELECT <condition2> AS by_name, count(*) AS billcnt, sum(b.xm_amt) AS xm_amt, … ss_amt
//   FROM v_ss_sale b WHERE <condition1> GROUP BY <condition3> ORDER BY <sort>
// where condition2 and condition3 may only be one of the eight groupings of the total window,
// with or without the month in front.
//
// condition1 names header columns with b, line columns with a (detail only), and the lines of
// sub-queries over v_ss_saledetail / ss_saledetail with their own alias; an unqualified column
// is the header's (the area restriction "departmentid=N"). The operator's own-area restriction
// is added on b whatever the client sent. Reply: "datacontent" only; a fragment that does not
// translate, or a missing right, gives an empty one (and a "msg" the client does not show).
#include "server/methods/MethodContext.h"
#include "server/methods/Rights.h"
#include "server/storage/Database.h"

namespace qv::server {

Json RunReceiptReport(Connection& c, const OperatorInfo& op, const Json& body);

// The names of the reply's columns for a report flag (0 or 1; with the month split for 1).
std::vector<std::string> ReceiptReportColumns(int reportflag, bool byMonth);

}  // namespace qv::server
