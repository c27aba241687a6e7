// The pull reader on its own: every document is also fed in tiny windows, so
// the paths that join a token across windows are the ones under test, and its
// verdict on each document is compared with nlohmann's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/JsonPull.h"

using namespace qv::json;

namespace {

// Hands the text out `step` bytes at a time (each window still whole UTF-8 up to
// its end would be the real sources' duty; here the text is checked once up front).
class ChunkSource final : public Source {
public:
    ChunkSource(std::string_view text, size_t step) : text_(text), step_(step) {}
    bool next(const char*& begin, const char*& end) override {
        if (pos_ == 0 && !ValidUtf8(text_)) throw JsonSyntaxError{0, "不是有效的 UTF-8 文本"};
        if (pos_ >= text_.size()) return false;
        const size_t n = std::min(step_, text_.size() - pos_);
        begin = text_.data() + pos_;
        end = begin + n;
        pos_ += n;
        return true;
    }

private:
    std::string_view text_;
    size_t step_, pos_ = 0;
};

// Reads any document into a canonical text, so two reads can be compared.
void dump(Reader& r, std::string& out, int depth) {
    switch (r.peek()) {
        case Kind::Object: {
            r.beginObject();
            out += '{';
            std::string_view k;
            while (r.nextMember(k)) {
                out += nlohmann::json(std::string(k)).dump() + ':';
                dump(r, out, depth + 1);
                out += ',';
            }
            out += '}';
            break;
        }
        case Kind::Array:
            r.beginArray();
            out += '[';
            while (r.nextElement()) {
                dump(r, out, depth + 1);
                out += ',';
            }
            out += ']';
            break;
        case Kind::String: out += nlohmann::json(std::string(r.readString())).dump(); break;
        case Kind::Number: {
            const Number n = r.readNumber();
            out += n.form == Number::Int ? "i" + std::to_string(n.i) : "d" + nlohmann::json(n.d).dump();
            if (n.form == Number::BigUnsigned) out += "u";
            break;
        }
        case Kind::Boolean: out += r.readBool() ? "true" : "false"; break;
        case Kind::Null:
            r.readNull();
            out += "null";
            break;
    }
}

// The canonical text, or "error: …" with the reader's message.
std::string readAll(std::string_view text, size_t step) {
    try {
        ChunkSource src(text, step);
        Reader r(src);
        std::string out;
        dump(r, out, 0);
        r.finish();
        return out;
    } catch (const JsonSyntaxError& e) {
        EXPECT_FALSE(e.what.empty());
        return "error: " + e.what;
    }
}

}  // namespace

TEST(JsonPull, SameResultWhateverTheWindows) {
    const char* docs[] = {
        R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})",
        R"(  { "key with spaces" : "value" , "n" : -0.5e-3 }  )",
        R"(["\"\\\/\b\f\n\r\t", "\u0041\u00e9\u4e2d\ud83d\ude00", "业主 😀"])",
        R"({"\u0046DBS":1,"long":"0123456789012345678901234567890123456789"})",
        R"([0,-0,123456789012345678,9223372036854775807,-9223372036854775808,9223372036854775808,)"
        R"(18446744073709551616])",
        R"([1e308,1E-400,-1e-400,1.5,2.25e+2,0.000001])",
        "\xEF\xBB\xBF[1]",
        "[[[[[]]]],{},[{}]]",
    };
    for (const char* d : docs) {
        const std::string whole = readAll(d, 1 << 20);
        EXPECT_EQ(whole.rfind("error", 0), std::string::npos) << d << " -> " << whole;
        for (size_t step : {1, 2, 3, 5, 7, 16})
            EXPECT_EQ(readAll(d, step), whole) << d << " in windows of " << step;
    }
}

TEST(JsonPull, ValuesComeOutRight) {
    EXPECT_EQ(readAll(R"("\u4e2d\ud83d\ude00")", 1), nlohmann::json("中😀").dump());
    EXPECT_EQ(readAll("[9223372036854775807,-9223372036854775808]", 3),
              "[i9223372036854775807,i-9223372036854775808,]");
    // Past int64 and within uint64 it is marked; past uint64 it is a double, as other readers take it.
    EXPECT_EQ(readAll("9223372036854775808", 2), "d9.223372036854776e+18u");
    EXPECT_EQ(readAll("18446744073709551616", 2), "d1.8446744073709552e+19");
    EXPECT_EQ(readAll("1e-400", 1), "d0.0");
    EXPECT_EQ(readAll("-1e-400", 1), "d-0.0");
    EXPECT_EQ(readAll("0.1", 1), "d0.1");
}

TEST(JsonPull, RefusesWhatIsNotJson) {
    struct Case {
        std::string text;
        const char* what;  // part of the message
    } cases[] = {
        {"", "结尾"},
        {"   ", "结尾"},
        {"{", "结尾"},
        {R"({"a")", "结尾"},
        {R"({"a":)", "结尾"},
        {R"({"a":1)", "结尾"},
        {R"({"a":1,})", "键"},
        {R"({,"a":1})", "键"},
        {R"({"a" 1})", ":"},
        {R"({"a":1 "b":2})", ","},
        {"[1,]", "值"},
        {"[1 2]", ","},
        {"[,1]", "值"},
        {"{'a':1}", "键"},
        {R"({"a":01})", "数字"},
        {R"({"a":1.})", "数字"},
        {R"({"a":.5})", "值"},
        {R"({"a":-})", "数字"},
        {R"({"a":+1})", "值"},
        {R"({"a":1e})", "数字"},
        {R"({"a":1.5.3})", "数字"},
        {R"({"a":1e400})", "超出范围"},
        {R"({"a":-1e400})", "超出范围"},
        {R"({"a":NaN})", "值"},
        {R"({"a":Infinity})", "值"},
        {R"({"a":tru})", "拼写"},
        {R"({"a":nul})", "拼写"},
        {R"({"a":truex})", ","},
        {R"({"a":"abc)", "没有结束"},
        {"{\"a\":\"x\x01y\"}", "控制字符"},
        {"{\"a\":\"x\ny\"}", "控制字符"},
        {R"({"a":"\x41"})", "转义"},
        {R"({"a":"\u12"})", "十六进制"},
        {R"({"a":"\ud800"})", "代理对"},
        {R"({"a":"\ud800\u0041"})", "代理对"},
        {R"({"a":"\udc00"})", "代理对"},
        {"{\"a\":\"\xff\"}", "UTF-8"},
        {"{\"a\":\"\xc0\xaf\"}", "UTF-8"},          // overlong
        {"{\"a\":\"\xed\xa0\x80\"}", "UTF-8"},      // a surrogate written as UTF-8
        {"{\"a\":\"\xe4\xb8\"}", "UTF-8"},          // cut in the middle of a character
        {R"({"a":1} {"b":2})", "多余"},
        {R"({"a":1}])", "多余"},
        {R"({"a":1} // note)", "多余"},
        {std::string(R"({"a":)") + std::string(2000, '1') + "}", "过长"},
        {std::string(300, '[') + std::string(300, ']'), "嵌套过深"},
    };
    for (const auto& c : cases) {
        for (size_t step : {size_t(1), size_t(3), size_t(1) << 20}) {
            try {
                ChunkSource src(c.text, step);
                Reader r(src);
                r.skip(0);
                r.finish();
                ADD_FAILURE() << c.text.substr(0, 60) << " was accepted";
            } catch (const JsonSyntaxError& e) {
                EXPECT_NE(e.what.find(c.what), std::string::npos) << c.text.substr(0, 60) << " -> " << e.what;
                EXPECT_LE(e.offset, c.text.size());
            }
        }
    }
}

TEST(JsonPull, AgreesWithNlohmannOnMutatedDocuments) {
    // Single-byte changes of a document that uses every construct.
    const std::string base =
        R"({"a":[1,-2.5e3,true,false,null,"s\"\\\u00e9"],"b":{"c":{}, "d":[]},"e":"业主","f":0.25})";
    const std::string alphabet = "{}[]:,\"\\ 0123456789.-+eEtrufalsn\x01\xc3\xa9u";
    for (size_t i = 0; i < base.size(); ++i) {
        for (char c : alphabet) {
            for (int op = 0; op < 3; ++op) {
                std::string m = base;
                if (op == 0) m[i] = c;
                else if (op == 1) m.insert(m.begin() + static_cast<std::ptrdiff_t>(i), c);
                else m.erase(i, 1);
                const bool theirs = nlohmann::json::accept(m);
                const bool ours = readAll(m, 1 << 20).rfind("error", 0) == std::string::npos;
                EXPECT_EQ(ours, theirs) << m;
                EXPECT_EQ(readAll(m, 2).rfind("error", 0) == std::string::npos, ours) << m;
            }
        }
    }
}
