#pragma once
// The operation log of the owner directory's batch updates: an "AA_Update1/" on aa_house that
// sets the category, housing status, residential area or enabled flag leaves one xt_log row
// per owner it changed, next to the rows the owner editor's saves write.
#include <cstdint>
#include <string>
#include <vector>

#include "server/methods/Rights.h"
#include "server/sql/FragmentTranslator.h"
#include "server/storage/Database.h"
#include "common/Status.h"

namespace qv::server {

// The log text of such an update ("批量更新物业状态", several columns joined by "、"), or ""
// when the SET list touches none of the four columns (the update is then not logged).
std::string OwnerBatchLogText(const sql::SetList& set);

// One row per key (logflag 1, billid the houseid, billcode its house number), inside the
// update's transaction.
Status LogOwnerBatchUpdate(Connection& c, const std::string& text, const std::vector<int64_t>& keys,
                           const OperatorInfo& op, int loginflag);

}  // namespace qv::server
