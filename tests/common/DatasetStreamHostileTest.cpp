// The dataset stream against input a hostile or broken peer could send, and
// against streams large enough to cross the reader's Base64 blocks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "common/Base64.h"
#include "common/DatasetStream.h"
#include "tests/common/Fixtures.h"

using namespace qv;

namespace {

// Feeds the dataset reader damaged, unusual and random streams, both as JSON and as Base64.
// ValidLineStream gives a small good stream, Replace breaks it in one spot, and ExpectRefused
// checks the refusal through both entry points. FillRandom builds tables of all the listed column
// types for the round trips and for the large streams whose damage lies far from the start.
// Throughout, a failed read must leave the table closed, and a successful one must give back the
// same values.
std::string ValidLineStream() {
    MemTable t;
    MakeLineTable(t);
    AddLine(t, 1, "水费", 2);
    // Once merged, the row is written as "RowID":0 followed by "Original", the form that the
    // replacements in the tests look for.
    t.mergeChangeLog();
    return WriteDatasetJson(t);
}

// Changes the first match only. A missing pattern fails the test instead of passing an undamaged
// stream on; it is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    auto p = s.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

// A refusal as callers rely on it: a short readable message, the table closed
// and empty, and the table as good as new for the next read.
void ExpectRefused(const std::string& text, const std::string& fragment, const std::string& what) {
    static const std::string valid = ValidLineStream();
    for (bool base64 : {false, true}) {
        MemTable t;
        MakeLineTable(t);
        // The old row gives the refused read something to clear, so a count of 0 below means it
        // was really dropped.
        AddLine(t, 99, "old", 1);
        Status st = base64 ? DecodeDatacontent(Base64Encode(text), t) : ReadDatasetJson(text, t);
        // ASSERT leaves only this helper, so the caller's loop goes on with its next case.
        ASSERT_FALSE(st.ok()) << what;
        EXPECT_NE(st.message().find(fragment), std::string::npos) << what << ": " << st.message();
        // Some streams carry names of 5000 or 10000 characters; the limit shows that a message
        // does not repeat them whole.
        EXPECT_LT(st.message().size(), 300u) << what;
        EXPECT_FALSE(t.isOpen()) << what;
        EXPECT_EQ(t.recordCount(), 0) << what;
        // Uses the same table again on purpose: a refusal must leave nothing behind that disturbs
        // the next read.
        ASSERT_TRUE(ReadDatasetJson(valid, t).ok()) << what;
        EXPECT_EQ(t.recordCount(), 1) << what;
    }
}

}  // namespace

TEST(DatasetStreamHostile, EveryTruncationIsRefused) {
    const std::string valid = ValidLineStream();
    // Takes each proper prefix, from the empty text up to the stream without its last brace.
    for (size_t n = 0; n < valid.size(); ++n) {
        MemTable t;
        MakeLineTable(t);
        Status st = ReadDatasetJson(std::string_view(valid).substr(0, n), t);
        EXPECT_FALSE(st.ok()) << n;
        EXPECT_FALSE(t.isOpen()) << n;
    }
    MemTable t;
    EXPECT_TRUE(ReadDatasetJson(valid + " \r\n\t", t).ok());  // trailing blanks are fine
}

TEST(DatasetStreamHostile, BadValuesAreRefusedWithAReason) {
    const std::string v = ValidLineStream();
    const std::string id = "\"saledetailid\":1";
    // The brackets balance, so the depth is the problem and not the syntax. Inside Version the
    // message names the nesting, inside qty it names the column.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Each case breaks one thing, and fragment is what the message must contain: a column name, a
    // member name or the reason. The integer cases pass different limits: 2147483648 is one above
    // Int32, 9223372036854775808 is one above int64 but still fits uint64, and
    // 99999999999999999999 fits neither.
    struct Case {
        const char* what;
        std::string json;
        const char* fragment;
    } cases[] = {
        {"boolean in an integer column", Replace(v, id, "\"saledetailid\":true"), "saledetailid"},
        {"number in a text column", Replace(v, "\"name\":\"水费\"", "\"name\":5"), "name"},
        {"number in a date column", Replace(v, id, id + ",\"billdate\":20210101"), "billdate"},
        {"text that is no number in a float column", Replace(v, "\"qty\":2", "\"qty\":\"two\""), "qty"},
        {"boolean in a float column", Replace(v, "\"qty\":2", "\"qty\":false"), "qty"},
        {"object in a value", Replace(v, "\"qty\":2", "\"qty\":{\"x\":[1]}"), "qty"},
        {"Int32 out of range", Replace(v, id, "\"saledetailid\":2147483648"), "saledetailid"},
        {"past uint64 in an integer column", Replace(v, id, "\"saledetailid\":99999999999999999999"), "saledetailid"},
        {"below int64 in an integer column", Replace(v, id, "\"saledetailid\":-9223372036854775809"), "saledetailid"},
        {"past int64 in an integer column", Replace(v, id, "\"saledetailid\":9223372036854775808"), "超出范围"},
        {"too large for a double", Replace(v, "\"qty\":2", "\"qty\":1e400"), "超出范围"},
        {"a number of 5000 digits", Replace(v, "\"qty\":2", "\"qty\":" + std::string(5000, '7')), "过长"},
        {"impossible date", Replace(v, id, id + ",\"billdate\":\"20210230\""), "20210230"},
        {"date with letters", Replace(v, id, id + ",\"billdate\":\"2021AB01\""), "billdate"},
        {"bad Base64 in a blob", "", "二进制"},  // filled below
        {"invalid UTF-8 in a value", Replace(v, "水费", "\xe6\xb0"), "UTF-8"},
        {"invalid UTF-8 in a key", Replace(v, "\"name\"", "\"na\xffme\""), "UTF-8"},
        {"control character in a value", Replace(v, "水费", "水\x07费"), "控制字符"},
        {"bad escape", Replace(v, "水费", "\\q"), "转义"},
        {"lone surrogate", Replace(v, "水费", "\\udbff"), "代理对"},
        {"deep nesting in a member nobody reads", Replace(v, "\"Version\":15", "\"Version\":" + deep), "嵌套过深"},
        {"deep nesting in a value", Replace(v, "\"qty\":2", "\"qty\":" + deep), "qty"},
        {"text after the stream", v + "{}", "多余"},
        {"comment after the stream", v + "//", "多余"},
        {"second FDBS", Replace(v, "{\"FDBS\":", "{\"FDBS\":{},\"FDBS\":"), "FDBS"},
        {"second RowList", Replace(v, "\"RowList\":[", "\"RowList\":[],\"RowList\":["), "RowList"},
        {"rows before their columns", Replace(Replace(v, "\"ColumnList\"", "\"Columns\""), "]}],\"RelationList\"",
                                              "],\"ColumnList\":[]}],\"RelationList\""), "ColumnList"},
        {"columns that differ only in case", Replace(v, "\"Name\":\"name\"", "\"Name\":\"SALEDETAILID\""), "重复"},
        {"empty column name", Replace(v, "\"Name\":\"name\"", "\"Name\":\"\""), "字段名"},
        {"column name not text", Replace(v, "\"Name\":\"name\"", "\"Name\":7"), "字段名"},
        {"Size past int", Replace(v, "\"Size\":50", "\"Size\":99999999999"), "Size"},
        {"unknown field with a long name", Replace(v, id, id + ",\"" + std::string(10000, 'x') + "\":1"),
         "未知字段"},
        {"unknown RowState", Replace(v, "\"RowID\":0", "\"RowID\":0,\"RowState\":\"" + std::string(5000, 'z') + "\""),
         "RowState"},
        {"modified row without its original values",
         Replace(v, "\"RowID\":0,\"Original\":", "\"RowID\":0,\"RowState\":\"Modified\",\"Current\":"), "Original"},
        {"Original not an object", Replace(v, "\"Original\":{", "\"Original\":null,\"x\":{"), "Original"},
    };
    for (auto& c : cases) {
        if (std::string(c.what) == "bad Base64 in a blob") {
            MemTable t;
            MakeLineTable(t);
            // The line columns go away, so the blob is the only value in the stream that can be
            // refused.
            t.clearFields();
            t.addField("pic", FieldType::Blob);
            t.open();
            t.append();
            t.field("pic").setBytes("abc");
            t.post();
            // "abc" is written as "YWJj". With a star inside, the JSON itself stays well formed
            // and only the blob's decoding can fail.
            c.json = Replace(WriteDatasetJson(t), "\"YWJj\"", "\"YW*j\"");
        }
        ExpectRefused(c.json, c.fragment, c.what);
    }
}

TEST(DatasetStreamHostile, PeersMayWriteTheLayoutTheirWay) {
    // Escaped and differently cased keys, members in another order, blanks, a byte order
    // mark, members and tables we do not read, a RowList that is not a list.
    const char* peer = "\xEF\xBB\xBF" R"( { "FDBS" : { "Extra" : [ { "deep" : [ 1 , { } ] } ] , "Manager" : {
      "TableList" : [ { "RowList" : 5 , "ColumnList" : [ { "DataType" : "Int32" , "Name" : "ID" } ,
      { "Name" : "NOTE" , "DataType" : "WideMemo" } ] , "Name" : "peer" } , { "Name" : "ignored" } ] } } } )";
    MemTable t;
    Status st = ReadDatasetJson(peer, t);
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_TRUE(t.isOpen());
    // A RowList that is the number 5 counts as no rows, not as an error.
    EXPECT_EQ(t.recordCount(), 0);
    // Name stands after both lists here, so the reader cannot depend on meeting it first. The
    // second table in the list is passed over.
    EXPECT_EQ(t.name(), "peer");
    EXPECT_EQ(t.fieldDef(1).type, FieldType::WideMemo);

    const char* rows = R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":[{"Name":"ID","DataType":"Int32"},
      {"Name":"NOTE","DataType":"WideMemo"}],"RowList":[
      {"Current":{"note":"新\u4e00\ud83d\ude00","\u0069d":2},"RowState":"Inserted","RowID":0},
      {"RowID":1,"Original":{"ID":3,"NOTE":null}}]}]}}})";
    // Reads into the table that is still open from the first stream, whose contents must be
    // replaced.
    st = ReadDatasetJson(rows, t);
    ASSERT_TRUE(st.ok()) << st.message();
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.rowStateAt(0), RowState::Inserted);
    EXPECT_EQ(std::get<int64_t>(t.valueAt(0, 0)), 2);
    // The pair d83d de00 joins into one character: 0x10000 + (0x3D << 10) + 0x200 is 0x1F600.
    EXPECT_EQ(std::get<std::string>(t.valueAt(0, 1)), "新一😀");
    EXPECT_TRUE(IsNull(t.valueAt(1, 1)));
}

TEST(DatasetStreamHostile, FloatsWrittenWithAllTheirDigitsReadBack) {
    // Some doubles are written as long integers, past int64 (9223372036854775808).
    MemTable t;
    t.addField("f", FieldType::Float);
    t.beginLoad();
    for (double d : {1.2345678901234567e19, -1.2345678901234567e19, 9223372036854775808.0, 1e300, 5e-324, -0.0})
        t.loadRow({Value{d}});
    t.endLoad();
    const std::string text = WriteDatasetJson(t);
    // 9223372036854775808 is 2 to the 63rd, exact in a double. The check makes sure the writer
    // really puts it out as plain digits; otherwise the read below would not meet a whole number
    // past int64.
    ASSERT_NE(text.find(":9223372036854775808}"), std::string::npos) << text;
    MemTable back;
    Status st = ReadDatasetJson(text, back);
    ASSERT_TRUE(st.ok()) << st.message();
    ExpectSameTables(t, back);
}

namespace {

std::string RandomText(std::mt19937& rng) {
    // Mixes characters that JSON has to escape, such as quotes, backslashes and control
    // characters, with characters of one to four UTF-8 bytes.
    static const char32_t pool[] = {U'a', U'Z', U'0', U' ', U'"', U'\\', U'/', U'\n', U'\r', U'\t', 1, 0x1f, 0x7f,
                                    U'é', U'业', U'主', 0x2028, 0xFFFD, 0x1F600};
    std::string s;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
        const char32_t c = pool[rng() % std::size(pool)];
        // Encodes UTF-8 by hand, one branch per length. For é, 0xE9 >> 6 is 3 and gives 0xC3, and
        // the low six bits, 0x29, give 0xA9.
        if (c < 0x80) s.push_back(static_cast<char>(c));
        else if (c < 0x800) s += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            s += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (c & 0x3F))};
        else
            s += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return s;
}

Value RandomValue(std::mt19937& rng, FieldType t) {
    // About one value in six is null, whatever the column type.
    if (rng() % 6 == 0) return Value{};
    switch (t) {
        // Integer columns of each width hold an int64_t; the inner cast keeps the value within the
        // column's own range.
        case FieldType::Int16: return int64_t(static_cast<int16_t>(rng()));
        case FieldType::Int32: return int64_t(static_cast<int32_t>(rng()));
        // The generator yields 32 bits at a time, so two draws are joined.
        case FieldType::Int64: return static_cast<int64_t>((uint64_t(rng()) << 32) | rng());
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD: {
            double d;
            // Random bit patterns reach tiny, huge and negative numbers alike. Infinities and NaN
            // are drawn again, because JSON has no number for them.
            do {
                const uint64_t bits = (uint64_t(rng()) << 32) | rng();
                std::memcpy(&d, &bits, sizeof d);
            } while (!std::isfinite(d));
            return d;
        }
        case FieldType::Date:
            // Days stop at 28 so that the date exists in every month.
            return DateTime::fromParts(1900 + int(rng() % 300), 1 + int(rng() % 12), 1 + int(rng() % 28));
        // A time is a count of milliseconds below one day, 24 * 60 * 60 * 1000 = 86400000.
        case FieldType::Time: return DateTime{int64_t(rng() % 86400000)};
        case FieldType::DateTime:
        case FieldType::TimeStamp:
            return DateTime::fromParts(1900 + int(rng() % 300), 1 + int(rng() % 12), 1 + int(rng() % 28),
                                       int(rng() % 24), int(rng() % 60), int(rng() % 60), int(rng() % 1000));
        case FieldType::Boolean: return rng() % 2 == 0;
        case FieldType::Blob: {
            std::string b(rng() % 64, '\0');
            for (auto& c : b) c = static_cast<char>(rng());
            return Blob{b};
        }
        default: return RandomText(rng);
    }
}

void FillRandom(MemTable& t, std::mt19937& rng, int rows) {
    static const FieldType types[] = {FieldType::Int16,      FieldType::Int32,    FieldType::Int64, FieldType::Float,
                                      FieldType::Currency,   FieldType::BCD,      FieldType::WideString,
                                      FieldType::AnsiString, FieldType::Memo,     FieldType::WideMemo,
                                      FieldType::Date,       FieldType::Time,     FieldType::DateTime,
                                      FieldType::TimeStamp,  FieldType::Boolean,  FieldType::Blob};
    t.clearFields();
    // The added letter keeps the name from being empty.
    t.setName(RandomText(rng) + "t");
    // The index and underscore keep the names distinct whatever the random text is, since the
    // reader refuses columns that differ only in case.
    for (size_t i = 0; i < std::size(types); ++i) t.addField("c" + std::to_string(i) + "_" + RandomText(rng), types[i]);
    auto row = [&] {
        std::vector<Value> v;
        for (auto ty : types) v.push_back(RandomValue(rng, ty));
        return v;
    };
    t.beginLoad();
    for (int r = 0; r < rows; ++r) {
        // Rows come in all four forms. A modified row gets a second set of random values as its
        // originals.
        switch (rng() % 4) {
            case 0: t.loadRow(row(), RowState::Inserted); break;
            case 1: t.loadRow(row(), RowState::Modified, std::make_unique<std::vector<Value>>(row())); break;
            case 2: t.loadRow(row(), RowState::Deleted); break;
            default: t.loadRow(row()); break;
        }
    }
    t.endLoad();
}

}  // namespace

TEST(DatasetStreamHostile, RandomTablesRoundTrip) {
    std::mt19937 rng(20240616);
    for (int rows : {0, 1, 7, 3000}) {  // 3000 rows cross many of the reader's Base64 blocks
        MemTable src;
        FillRandom(src, rng, rows);
        MemTable viaJson, viaBase64;
        Status a = ReadDatasetJson(WriteDatasetJson(src), viaJson);
        ASSERT_TRUE(a.ok()) << a.message();
        ExpectSameTables(src, viaJson);
        Status b = DecodeDatacontent(EncodeDatacontent(src), viaBase64);
        ASSERT_TRUE(b.ok()) << b.message();
        ExpectSameTables(src, viaBase64);
        // Encoding straight to Base64 must give the same bytes as writing the JSON first and
        // encoding it afterwards.
        EXPECT_EQ(EncodeDatacontent(src), Base64Encode(WriteDatasetJson(src)));
    }
}

TEST(DatasetStreamHostile, BrokenBase64FarIntoALargeStream) {
    std::mt19937 rng(7);
    MemTable src;
    FillRandom(src, rng, 3000);
    const std::string good = EncodeDatacontent(src);
    // Makes sure that position 400000, where the cases below do their damage, lies well inside the
    // text.
    ASSERT_GT(good.size(), 600000u);
    // The star replaces one character and the padding adds four at a multiple of four, so the
    // total length stays valid and the content has to be noticed. Cutting four characters leaves
    // correct Base64 whose JSON ends too soon. The last case is correct Base64 too, but a key
    // holds two bytes of a three-byte character.
    struct Case {
        const char* what;
        std::string text;
        const char* fragment;
    } cases[] = {
        {"a character outside the alphabet", good.substr(0, 400000) + "*" + good.substr(400001), "Base64"},
        {"padding in the middle", good.substr(0, 400000) + "====" + good.substr(400000), "Base64"},
        {"cut short", good.substr(0, good.size() - 4), "JSON"},
        {"a character cut at the very end",
         Base64Encode(Replace(WriteDatasetJson(src), "]}],\"RelationList\"", "]}],\"R\xe4\xb8\":0,\"RelationList\"")),
         "UTF-8"},
    };
    for (const auto& c : cases) {
        MemTable t;
        MakeLineTable(t);
        Status st = DecodeDatacontent(c.text, t);
        ASSERT_FALSE(st.ok()) << c.what;
        EXPECT_NE(st.message().find(c.fragment), std::string::npos) << c.what << ": " << st.message();
        EXPECT_FALSE(t.isOpen()) << c.what;
        // Rows that stand before the damage must not stay in the table.
        EXPECT_EQ(t.recordCount(), 0) << c.what;
    }
    // Line breaks anywhere, as some encoders write them.
    std::string wrapped;
    // Wraps at 76 characters; the last piece may be shorter.
    for (size_t i = 0; i < good.size(); i += 76) wrapped += good.substr(i, 76) + "\r\n";
    MemTable t;
    ASSERT_TRUE(DecodeDatacontent(wrapped, t).ok());
    ExpectSameTables(src, t);
}

TEST(DatasetStreamHostile, BlockEdgesDoNotCutCharacters) {
    // The reader decodes Base64 96 KB (of text) at a time: put a character, whole or
    // broken, on every position around the first block's end.
    constexpr size_t kBlockText = 96 * 1024;
    MemTable t;
    t.addField("memo", FieldType::WideMemo);
    // Returns a stream in which piece starts exactly at offset at. A probe row "x" shows where the
    // memo text begins, and the second load replaces it with enough letters to fill the gap. For
    // example, with a start of 200, an offset of 98300 takes 98100 letters. The offset must not
    // lie before the start, or the subtraction would wrap around.
    auto streamWith = [&](const std::string& piece, size_t at) {
        t.beginLoad();
        t.loadRow({Value{std::string("x")}});
        t.endLoad();
        const std::string probe = WriteDatasetJson(t);
        const size_t start = probe.find("\"x\"") + 1;
        t.beginLoad();
        t.loadRow({Value{std::string(at - start, 'a') + piece + std::string(200000, 'b')}});
        t.endLoad();
        return WriteDatasetJson(t);
    };
    for (const std::string piece : {"业", "😀", "é"}) {
        // The block ends at 98304, so the offsets run from 98300 to 98305. At 98300 a four-byte
        // character just fits before the edge; at 98302 the three bytes of 业 are split two and
        // one; at 98305 the piece lies wholly behind it.
        for (size_t at = kBlockText - 4; at <= kBlockText + 1; ++at) {
            const std::string text = streamWith(piece, at);
            // Fails if the writer escaped the character or the padding missed its place, as the
            // edge would then go untested.
            ASSERT_EQ(text.find(piece), at);
            MemTable back;
            Status st = DecodeDatacontent(Base64Encode(text), back);
            ASSERT_TRUE(st.ok()) << at << ": " << st.message();
            EXPECT_EQ(back.field("memo").asString(), std::get<std::string>(t.valueAt(0, 0))) << at;
            std::string broken = text;
            // The letter b now stands where a continuation byte is due, which makes the UTF-8
            // invalid.
            broken.erase(at + piece.size() - 1, 1);  // the character without its last byte
            EXPECT_FALSE(DecodeDatacontent(Base64Encode(broken), back).ok()) << at;
            // The table was open from the good read just before, so the refusal has to close it.
            EXPECT_FALSE(back.isOpen()) << at;
        }
    }
}

TEST(DatasetStreamHostile, MutatedStreamsNeverCrashAndInvalidJsonIsRefused) {
    std::mt19937 rng(99);
    MemTable src;
    FillRandom(src, rng, 4);
    const std::string valid = WriteDatasetJson(src);
    // Holds JSON's punctuation, parts of numbers, first letters of true, false and null, a control
    // character, a byte that never occurs in UTF-8, and the three bytes of one character, picked
    // singly.
    const std::string noise = "{}[]:,\"\\0123456789.-eE tfn\x01\xff\xe4\xb8\xad";
    for (int i = 0; i < 3000; ++i) {
        std::string m = valid;
        for (int k = 1 + int(rng() % 3); k > 0; --k) {
            const size_t at = rng() % m.size();
            switch (rng() % 4) {
                case 0: m[at] = noise[rng() % noise.size()]; break;
                case 1: m.insert(at, 1, noise[rng() % noise.size()]); break;
                // An erase that reaches past the end stops there, so the length needs no check.
                case 2: m.erase(at, 1 + rng() % 8); break;
                default: m.resize(at); break;
            }
            // Cutting at 0 or erasing can empty the text, and the next edit takes a modulo by its
            // size.
            if (m.empty()) m = "{";
        }
        MemTable t;
        MakeLineTable(t);
        const Status st = ReadDatasetJson(m, t);
        // Checked in one direction only: valid JSON may still be refused, for example for a wrong
        // type in a column.
        if (!nlohmann::json::accept(m)) {
            EXPECT_FALSE(st.ok()) << m;
        }
        EXPECT_EQ(t.isOpen(), st.ok()) << m;
        EXPECT_TRUE(st.ok() || t.recordCount() == 0) << m;
        MemTable u;
        // The Base64 path must reach the same verdict on the same text.
        EXPECT_EQ(DecodeDatacontent(Base64Encode(m), u).ok(), st.ok()) << m;
    }
}
