#include "server/methods/DetailBlocks.h"

#include "common/TextForms.h"

namespace qv::server {

namespace {

std::string Text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    return {};
}

Status Count(const Json& body, const std::string& member, int64_t* out) {
    auto it = body.find(member);
    if (it == body.end()) return Status::Error("明细数据不完整：缺少" + member + "！");
    std::optional<int64_t> n;
    if (it->is_number_integer()) n = it->get<int64_t>();
    else if (it->is_string()) n = ParseInt(it->get<std::string>());
    if (!n || *n < 0 || *n > 100000) return Status::Error("明细数据不正确：" + member + "应为行数！");
    *out = *n;
    return Status::Ok();
}

// "insertdata" + k as an array of exactly `size` texts.
Status Row(const Json& body, const std::string& member, size_t size, std::vector<std::string>* out) {
    auto it = body.find(member);
    if (it == body.end()) return Status::Error("明细数据不完整：缺少" + member + "！");
    if (!it->is_array() || it->size() != size) return Status::Error("明细数据不正确：" + member + "的格式不对！");
    out->clear();
    for (const auto& e : *it) {
        if (!e.is_string() && !e.is_number_integer()) return Status::Error("明细数据不正确：" + member + "的格式不对！");
        out->push_back(Text(e));
    }
    return Status::Ok();
}

}  // namespace

Status ReadDetailBlocks(const Json& body, int count, std::vector<DetailBlock>* out) {
    out->clear();
    if (!body.is_object()) return Status::Error("明细数据不完整！");
    int64_t ins = 0, ed = 0, del = 0;  // running numbers across the blocks
    std::vector<DetailBlock> blocks;
    for (int n = 0; n < count; ++n) {
        const std::string no = std::to_string(n);
        DetailBlock b;
        auto t = body.find("detailtbname" + no);
        if (t == body.end() || !t->is_string()) return Status::Error("明细数据不完整：缺少detailtbname" + no + "！");
        b.table = std::string(Trim(t->get<std::string>()));
        int64_t c = 0;
        std::vector<std::string> row;
        if (Status s = Count(body, "insertcnt" + no, &c); !s) return s;
        for (int64_t i = 0; i < c; ++i, ++ins) {
            if (Status s = Row(body, "insertdata" + std::to_string(ins), 5, &row); !s) return s;
            b.inserts.push_back({row[0], row[1], row[2], row[3], row[4]});
        }
        if (Status s = Count(body, "editcnt" + no, &c); !s) return s;
        for (int64_t i = 0; i < c; ++i, ++ed) {
            if (Status s = Row(body, "editdata" + std::to_string(ed), 4, &row); !s) return s;
            b.edits.push_back({row[0], row[1], row[2], row[3]});
        }
        if (Status s = Count(body, "delcnt" + no, &c); !s) return s;
        for (int64_t i = 0; i < c; ++i, ++del) {
            if (Status s = Row(body, "deldata" + std::to_string(del), 1, &row); !s) return s;
            b.deletes.push_back(row[0]);
        }
        blocks.push_back(std::move(b));
    }
    *out = std::move(blocks);
    return Status::Ok();
}

Status ParseRowKey(std::string_view condition, const std::string& key, int64_t* id) {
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
