#include "server/methods/BodyParse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <vector>

#include "common/JsonPull.h"

namespace qv::server {

namespace {

// The length of the string whose opening quote is at `at` as it stands in the text (escapes
// count in full, so the read string never needs more).
size_t RawLength(std::string_view text, size_t at) {
    size_t p = at + 1;
    while (p < text.size()) {
        const void* q = std::memchr(text.data() + p, '"', text.size() - p);
        if (!q) break;
        const size_t end = static_cast<size_t>(static_cast<const char*>(q) - text.data());
        size_t slashes = 0;
        while (end - slashes > at + 1 && text[end - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 0) return end - at - 1;
        p = end + 1;
    }
    return 0;  // unterminated: the reader says so
}

// A name given twice keeps its first place and its last value, as the library has it. The
// members are found by sorting their places once the object is read: n log n in a body of many
// members, and nothing kept per member while it is read.
void KeepLastOfEachName(Json::object_t& members) {
    if (members.size() < 2) return;
    auto nth = [&](size_t i) -> Json::object_t::value_type& { return *(members.begin() + static_cast<std::ptrdiff_t>(i)); };
    std::vector<uint32_t> order(members.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return nth(a).first < nth(b).first; });
    std::vector<bool> dropped(members.size());
    bool any = false;
    for (size_t g = 0; g < order.size();) {
        size_t end = g + 1;
        while (end < order.size() && nth(order[end]).first == nth(order[g]).first) ++end;
        if (end - g > 1) {
            nth(order[g]).second = std::move(nth(order[end - 1]).second);
            for (size_t d = g + 1; d < end; ++d) dropped[order[d]] = true;
            any = true;
        }
        g = end;
    }
    if (!any) return;
    Json::object_t kept;
    for (size_t i = 0; i < members.size(); ++i)
        if (!dropped[i]) kept.emplace_back(nth(i).first, std::move(nth(i).second));
    members = std::move(kept);
}

Json ReadValue(json::Reader& r, std::string_view text, int depth) {
    if (depth > json::Reader::kMaxDepth) throw json::JsonSyntaxError{r.offset(), "嵌套过深"};
    switch (r.peek()) {
        case json::Kind::Object: {
            r.beginObject();
            Json o = Json::object();
            auto& members = o.get_ref<Json::object_t&>();
            std::string_view k;
            while (r.nextMember(k)) {
                std::string key(k);
                members.emplace_back(std::move(key), ReadValue(r, text, depth + 1));
            }
            KeepLastOfEachName(members);
            return o;
        }
        case json::Kind::Array: {
            r.beginArray();
            Json a = Json::array();
            while (r.nextElement()) a.push_back(ReadValue(r, text, depth + 1));
            return a;
        }
        case json::Kind::String: {
            std::string s;
            s.reserve(RawLength(text, r.offset()));
            r.readString(s);
            return Json(std::move(s));
        }
        case json::Kind::Number: {
            const json::Number n = r.readNumber();
            if (n.form == json::Number::Int) return Json(n.i);
            return Json(n.d);
        }
        case json::Kind::Boolean: return Json(r.readBool());
        case json::Kind::Null: r.readNull(); return Json(nullptr);
    }
    return Json();
}

}  // namespace

bool ParseBody(std::string_view text, Json* out) {
    try {
        json::StringSource source(text);
        json::Reader r(source);
        Json value = ReadValue(r, text, 0);
        r.finish();
        *out = std::move(value);
        return true;
    } catch (const json::JsonSyntaxError&) {
        return false;
    }
}

}  // namespace qv::server
