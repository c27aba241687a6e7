#include "client/core/requests/ReplyReader.h"

#include <string>

#include "common/JsonPull.h"

namespace qv {

namespace {

using Json = nlohmann::ordered_json;
using json::Kind;

// One value as the reply's JSON library would give it: non-negative integers unsigned,
// negative ones signed, the rest floating.
Json ReadValue(json::Reader& r, int depth) {
    switch (r.peek()) {
        case Kind::Object: {
            if (depth >= json::Reader::kMaxDepth) throw json::JsonSyntaxError{r.offset(), "嵌套过深"};
            Json o = Json::object();
            std::string_view k;
            r.beginObject();
            while (r.nextMember(k)) {
                std::string key(k);
                o[key] = ReadValue(r, depth + 1);
            }
            return o;
        }
        case Kind::Array: {
            if (depth >= json::Reader::kMaxDepth) throw json::JsonSyntaxError{r.offset(), "嵌套过深"};
            Json a = Json::array();
            r.beginArray();
            while (r.nextElement()) a.push_back(ReadValue(r, depth + 1));
            return a;
        }
        case Kind::String: return Json(std::string(r.readString()));
        case Kind::Number: {
            const json::Number n = r.readNumber();
            if (n.form == json::Number::Int)
                return n.i < 0 ? Json(n.i) : Json(static_cast<uint64_t>(n.i));
            return Json(n.d);
        }
        case Kind::Boolean: return Json(r.readBool());
        case Kind::Null: r.readNull(); return Json(nullptr);
    }
    return Json();
}

// The result object; its bulk member as a view into the text where it can be one.
Json ReadResult(json::Reader& r, std::string_view text, const char* bulkMember, std::string_view* bulk) {
    Json o = Json::object();
    std::string_view k;
    r.beginObject();
    while (r.nextMember(k)) {
        std::string key(k);
        if (bulkMember && key == bulkMember && r.peek() == Kind::String) {
            const std::string_view v = r.readString();
            // A string without escapes is read in place: the view lies inside the text.
            if (v.data() >= text.data() && v.data() + v.size() <= text.data() + text.size()) {
                *bulk = v;
                o.erase(key);
            } else {
                *bulk = {};
                o[key] = std::string(v);
            }
            continue;
        }
        o[key] = ReadValue(r, 3);
    }
    return o;
}

}  // namespace

std::optional<Json> ReadResultObject(std::string_view replyText, const char* bulkMember, std::string_view* bulk) {
    if (bulk) *bulk = {};
    if (!bulk) bulkMember = nullptr;
    try {
        json::StringSource src(replyText);
        json::Reader r(src);
        if (r.peek() != Kind::Object) return std::nullopt;
        std::optional<Json> result;
        bool first = true, shaped = false;
        std::string_view k;
        r.beginObject();
        while (r.nextMember(k)) {
            if (!first) {
                r.skip(1);
                continue;
            }
            first = false;
            if (r.peek() != Kind::Array) {
                r.skip(1);
                continue;
            }
            r.beginArray();
            bool element0 = true;
            while (r.nextElement()) {
                if (element0 && r.peek() == Kind::Object) {
                    result = ReadResult(r, replyText, bulkMember, bulk);
                    shaped = true;
                } else {
                    r.skip(2);
                }
                element0 = false;
            }
        }
        r.finish();  // the whole text is checked, as a parse of all of it would
        if (!shaped) {
            if (bulk) *bulk = {};
            return std::nullopt;
        }
        return result;
    } catch (...) {
        if (bulk) *bulk = {};
        return std::nullopt;
    }
}

}  // namespace qv
