/*
 * Turns the flat, numbered members of a request body into a list of detail blocks, and reads the
 * row conditions those blocks carry. One template does the reading for both entry points: a const
 * body has its texts copied, a mutable one has them moved out, and TakeDetailBlocks then drops the
 * emptied row members. Blocks must be read in ascending order, since the row numbers run on from
 * one block to the next. The result is handed over only when every block was read; on an error the
 * output list is empty.
 */
#include "server/methods/DetailBlocks.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "common/TextForms.h"

namespace qv::server {

namespace {

// A text of the body: moved out of a body the caller gives up, copied from one it keeps.
template <class J>
std::string Text(J& v) {
    // Constness of J picks the branch at compile time; after a move the member still exists in the
    // body, but its text must not be read again.
    if (v.is_string()) {
        if constexpr (std::is_const_v<J>) return v.template get<std::string>();
        else return std::move(v.template get_ref<std::string&>());
    }
    if (v.is_number_integer()) return std::to_string(v.template get<int64_t>());
    return {};
}

Status Count(const Json& body, const std::string& member, int64_t* out) {
    auto it = body.find(member);
    if (it == body.end()) return Status::Error("明细数据不完整：缺少" + member + "！");
    std::optional<int64_t> n;
    if (it->is_number_integer()) n = it->get<int64_t>();
    else if (it->is_string()) n = ParseInt(it->get<std::string>());
    // Both limits are inclusive: 0 means the block has no rows of this kind, 100000 is the largest
    // count, and -1 or a text that is no number is refused.
    if (!n || *n < 0 || *n > 100000) return Status::Error("明细数据不正确：" + member + "应为行数！");
    *out = *n;
    return Status::Ok();
}

// "insertdata" + k as an array of exactly `size` texts.
template <class J>
Status Row(J& body, const std::string& member, size_t size, std::vector<std::string>* out) {
    auto it = body.find(member);
    if (it == body.end()) return Status::Error("明细数据不完整：缺少" + member + "！");
    if (!it->is_array() || it->size() != size) return Status::Error("明细数据不正确：" + member + "的格式不对！");
    // The caller reuses one vector and moves its texts away after each row, so it is emptied
    // before being filled again.
    out->clear();
    for (auto& e : *it) {
        if (!e.is_string() && !e.is_number_integer()) return Status::Error("明细数据不正确：" + member + "的格式不对！");
        out->push_back(Text(e));
    }
    return Status::Ok();
}

template <class J>
Status ReadBlocks(J& body, int count, std::vector<DetailBlock>* out) {
    out->clear();
    if (!body.is_object()) return Status::Error("明细数据不完整！");
    // With insertcnt0 = 2 and insertcnt1 = 1, block 0 takes insertdata0 and insertdata1, and block
    // 1 takes insertdata2. Edits and deletes count separately, so these three must not be reset
    // inside the loop.
    int64_t ins = 0, ed = 0, del = 0;  // running numbers across the blocks
    std::vector<DetailBlock> blocks;
    for (int n = 0; n < count; ++n) {
        const std::string no = std::to_string(n);
        DetailBlock b;
        auto t = body.find("detailtbname" + no);
        if (t == body.end() || !t->is_string()) return Status::Error("明细数据不完整：缺少detailtbname" + no + "！");
        b.table = std::string(Trim(t->template get<std::string>()));
        int64_t c = 0;
        std::vector<std::string> row;
        if (Status s = Count(body, "insertcnt" + no, &c); !s) return s;
        for (int64_t i = 0; i < c; ++i, ++ins) {
            if (Status s = Row(body, "insertdata" + std::to_string(ins), 5, &row); !s) return s;
            // The position in the array decides the field, in the order DetailInsert declares
            // them; Row has already made sure there are exactly five.
            b.inserts.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[3]), std::move(row[4])});
        }
        if (Status s = Count(body, "editcnt" + no, &c); !s) return s;
        for (int64_t i = 0; i < c; ++i, ++ed) {
            if (Status s = Row(body, "editdata" + std::to_string(ed), 4, &row); !s) return s;
            b.edits.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[3])});
        }
        if (Status s = Count(body, "delcnt" + no, &c); !s) return s;
        for (int64_t i = 0; i < c; ++i, ++del) {
            if (Status s = Row(body, "deldata" + std::to_string(del), 1, &row); !s) return s;
            b.deletes.push_back(std::move(row[0]));
        }
        blocks.push_back(std::move(b));
    }
    *out = std::move(blocks);
    return Status::Ok();
}

}  // namespace

Status ReadDetailBlocks(const Json& body, int count, std::vector<DetailBlock>* out) { return ReadBlocks(body, count, out); }
namespace {
// "insertdata7", "editdata0", "deldata12": a row member of the blocks.
bool RowMember(const std::string& key) {
    for (std::string_view head : {"insertdata", "editdata", "deldata"}) {
        // A bare "insertdata" without a number is no row member, and "insertcnt0" matches no head,
        // so both stay in the body.
        if (key.size() <= head.size() || key.compare(0, head.size(), head) != 0) continue;
        return std::all_of(key.begin() + static_cast<long>(head.size()), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}
}  // namespace

Status TakeDetailBlocks(Json& body, int count, std::vector<DetailBlock>* out) {
    // On an error the body is left as it is, with the texts read so far already moved out, so it
    // should not be used for a second attempt.
    if (Status s = ReadBlocks(body, count, out); !s) return s;
    // What the rows left in the body (a member and an emptied array each) goes as well.
    Json rest = Json::object();
    for (auto it = body.begin(); it != body.end(); ++it)
        if (!RowMember(it.key())) rest[it.key()] = std::move(it.value());
    body = std::move(rest);
    return Status::Ok();
}

Status ParseRowKey(std::string_view condition, const std::string& key, int64_t* id) {
    // Only the first '=' splits: "staffid = 12" with key "staffid" gives 12. On a refusal *id
    // keeps its old value.
    const size_t eq = condition.find('=');
    const Status bad = Status::Error("明细行的条件不正确：" + std::string(condition));
    if (eq == std::string_view::npos) return bad;
    if (!EqualsIgnoreCase(Trim(condition.substr(0, eq)), key)) return bad;
    auto v = ParseInt(condition.substr(eq + 1));
    if (!v) return bad;
    *id = *v;
    return Status::Ok();
}

}  // namespace qv::server
