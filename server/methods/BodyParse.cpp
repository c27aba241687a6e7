#include "server/methods/BodyParse.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_set>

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

Json ReadValue(json::Reader& r, std::string_view text, int depth) {
    if (depth > json::Reader::kMaxDepth) throw json::JsonSyntaxError{r.offset(), "嵌套过深"};
    switch (r.peek()) {
        case json::Kind::Object: {
            r.beginObject();
            Json o = Json::object();
            // The members in their order, a repeated name keeping its first place and its last
            // value; the names are found by hash, so a body of many members parses in linear time.
            auto& members = o.get_ref<Json::object_t&>();
            auto nth = [&](size_t i) -> Json::object_t::value_type& { return *(members.begin() + static_cast<std::ptrdiff_t>(i)); };
            auto hash = [&](size_t i) { return std::hash<std::string_view>{}(nth(i).first); };
            auto same = [&](size_t a, size_t b) { return nth(a).first == nth(b).first; };
            std::unordered_set<size_t, decltype(hash), decltype(same)> names(16, hash, same);
            std::string_view k;
            while (r.nextMember(k)) {
                std::string key(k);
                members.emplace_back(std::move(key), ReadValue(r, text, depth + 1));
                if (const auto [at, added] = names.insert(members.size() - 1); !added) {
                    nth(*at).second = std::move(members.back().second);
                    members.pop_back();
                }
            }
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
