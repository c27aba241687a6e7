// What the attachment methods refuse: a missing right of the file's kind, confidential files
// without their right, names of another form than the store's own, links planted in the store,
// other account sets' files and requests a client would never write.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "tests/e2e/server/AttachmentFixture.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;
using namespace qv::test;

namespace {

// Adds a ready-made valid file and a listing of the store, so that a test can send a request that
// is right but for one thing and compare the store before and after.
class AttachmentRulesTest : public AttachmentFixture {
protected:
    // A file that would be accepted as it stands: kind 0, a fresh stored name and a small real
    // JPEG. For a staff member's file the caller passes the staff id and then sets kind to 1. Each
    // call takes a new name, so two files made here never collide.
    NewFile ownerFile(long long house) {
        NewFile f;
        f.record = house;
        f.stored = NewStoredName(".jpg");
        f.bytes = MakeJpeg(48, 32, 11);
        return f;
    }
    // Names only, sorted because a directory iterator gives no fixed order and the lists are
    // compared whole. With the error code, a store folder that cannot be opened gives an empty
    // list instead of an exception.
    std::vector<std::string> filesOfStore() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(storeDir(), ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The set from which the first test takes one right away at a time. By its cases, 0101103, 0101104
// and 0101105 go with adding, editing and deleting an owner's file, and 0100503, 0100504 and
// 0100505 with the same for a staff member's.
const std::vector<std::string> kAllRights = {"0101102", "0101103", "0101104", "0101105", "0100502", "0100503",
                                             "0100504", "0100505", "0101303", "0102702"};

}  // namespace

// Gives an operator every right of the list but one and sends the request that needs that one, so
// the refusal can come from nothing else. The rows and the store must be the same afterwards.
TEST_F(AttachmentRulesTest, EachMissingRightRefusesItsRequest) {
    const long long house = addHouse("AR-1", "权限业主");
    const int staff = addOperator("ar-staff", "pw", {});
    // One stored file of each kind to edit, delete and fetch.
    NewFile own = ownerFile(house), mine = ownerFile(staff);
    mine.kind = 1;
    // The administrator stores both files first, since the edits and deletes below need real rows.
    // The cases hold these ids and names by reference.
    const long long ownId = add(*admin, own), staffId = add(*admin, mine);

    // The body is a function of the client, not a finished value, because it carries the operator
    // number of a client that logs in only inside the loop.
    struct Case {
        std::string missing;
        std::function<Json(const QvClient&)> body;
        const char* method;
    };
    // The inner function copies kind, since the parameter is gone by the time the loop calls it.
    // The file is made on that call, so its stored name is new.
    auto addOf = [&](int kind) {
        return [=, this](const QvClient& c) {
            NewFile f = ownerFile(kind == 0 ? house : staff);
            f.kind = kind;
            return AddBody(c, f);
        };
    };
    const std::vector<Case> cases = {
        {"0101103", addOf(0), "AA_PostFile"},
        {"0100503", addOf(1), "AA_PostFile"},
        {"0101104", [&](const QvClient& c) { return EditBody(c, ownId, "remark='x'"); }, "AA_PostFile"},
        {"0100504", [&](const QvClient& c) { return EditBody(c, staffId, "remark='x'"); }, "AA_PostFile"},
        {"0101105", [&](const QvClient& c) { return DeleteBody(c, ownId, own.stored); }, "AA_PostFile"},
        {"0100505", [&](const QvClient& c) { return DeleteBody(c, staffId, mine.stored); }, "AA_PostFile"},
        {"0101303",
         [&](const QvClient& c) { return InputBody(c, ownerFile(0), "tablecode", "AR-1"); }, "AA_InputFile"},
    };
    // Numbers the operator codes, ar-op0, ar-op1 and so on, as each case adds an operator of its
    // own.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        std::vector<std::string> rights;
        for (const auto& r : kAllRights)
            if (r != c.missing) rights.push_back(r);
        const std::string code = "ar-op" + std::to_string(n++);
        auto op = LoggedIn(server->baseUrl(), addOperator(code, "pw", rights), "pw");
        // Both snapshots are taken after the operator was added and just before the request, so a
        // difference can only come from the request.
        const auto files = filesOfStore();
        const long long rows = count("aa_picfile");
        const std::string msg = postMsg(*op, c.body(*op), c.method);
        // rfind with position 0 finds the text only at the very start, so this checks the prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(msg.rfind("操作被阻止！", 0), 0u) << msg;
        EXPECT_EQ(count("aa_picfile"), rows);
        EXPECT_EQ(filesOfStore(), files);
        // The edit cases try to set the remark to x. The owner's file was added with an empty one,
        // and ifnull lets NULL count as empty too.
        EXPECT_EQ(scalar("SELECT ifnull(remark, '') FROM aa_picfile WHERE picfileid = " + std::to_string(ownId)), "");
    }
    // Fetching needs the browse right of the file's kind.
    auto noOwnerBrowse = LoggedIn(server->baseUrl(), addOperator("ar-b0", "pw", {"0100502"}), "pw");
    // The same operator gets the staff file on the next line, so the empty answer comes from the
    // file's kind and not from a failed login. The second operator has the opposite right and
    // shows the opposite result.
    EXPECT_EQ(Fetch(*noOwnerBrowse, own.stored), "");
    EXPECT_EQ(Fetch(*noOwnerBrowse, mine.stored), mine.bytes);
    auto noStaffBrowse = LoggedIn(server->baseUrl(), addOperator("ar-b1", "pw", {"0101102"}), "pw");
    EXPECT_EQ(Fetch(*noStaffBrowse, mine.stored), "");
    EXPECT_EQ(Fetch(*noStaffBrowse, own.stored), own.bytes);
}

// Two operators differ only in 0102702. The one without it can neither fetch, edit nor delete the
// confidential file, while the other does fetch and delete it.
TEST_F(AttachmentRulesTest, ConfidentialFilesNeedTheirRight) {
    const long long house = addHouse("AR-BM", "保密业主");
    NewFile f = ownerFile(house);
    f.confidential = true;
    const long long id = add(*admin, f);
    // Browse, edit and delete rights for owners' files, so that every refusal below is due to the
    // confidential flag alone.
    const std::vector<std::string> base = {"0101102", "0101104", "0101105"};
    auto without = LoggedIn(server->baseUrl(), addOperator("ar-nobm", "pw", base), "pw");
    // An empty result alone could also mean a failed request. This flag shows that the server did
    // answer with a filecontent field.
    bool answered = false;
    EXPECT_EQ(Fetch(*without, f.stored, &answered), "");
    EXPECT_TRUE(answered);
    // The smaller picture shows the same content, so it needs the same right as the file itself.
    EXPECT_EQ(Fetch(*without, "l_" + f.stored), "");
    // Tries to clear the flag itself. If this were let through, an operator without the right
    // could open the file with one edit.
    EXPECT_NE(postMsg(*without, EditBody(*without, id, "bm=0")), "");
    EXPECT_NE(postMsg(*without, DeleteBody(*without, id, f.stored)), "");
    // The request wrote the flag as -1 and the table holds 1; after the refused edit and delete
    // the row is still there and still confidential.
    EXPECT_EQ(scalar("SELECT bm FROM aa_picfile WHERE picfileid = " + std::to_string(id)), "1");

    std::vector<std::string> with = base;
    with.push_back("0102702");
    auto allowed = LoggedIn(server->baseUrl(), addOperator("ar-bm", "pw", with), "pw");
    EXPECT_EQ(Fetch(*allowed, f.stored), f.bytes);
    EXPECT_EQ(postMsg(*allowed, DeleteBody(*allowed, id, f.stored)), "");
    EXPECT_FALSE(stored(f.stored));
}

// Prepares a link, a folder and files of account set 2, then asks for them and for malformed
// names. Having a row is not enough: the name must have the store's form and lead to a regular
// file in this account set's own folder.
TEST_F(AttachmentRulesTest, NamesOfAnotherFormLinksAndOtherAccountSetsGetNoContent) {
    const long long house = addHouse("AR-NAME", "名称业主");
    NewFile f = ownerFile(house);
    add(*admin, f);
    // The 36 characters of the GUID and its two braces, without the extension, as the stem for the
    // malformed names below.
    const std::string guid = f.stored.substr(0, 38);

    // A link planted in the store, named by a row, pointing at the account set's own file.
    const std::string planted = NewStoredName(".jpg");
    // The name is well formed and gets a row below, so only the file being a link can be the
    // reason for refusing it.
    std::filesystem::create_symlink(server->dataDir() / "accounts" / "act_1.db", storeDir() / planted);
    // This link leads to a picture inside the store, which could be fetched under its own name. It
    // shows that a link is refused wherever it points.
    std::filesystem::create_symlink(storeDir() / f.stored, storeDir() / ("l_" + planted));
    exec("INSERT INTO aa_picfile(referbilltype, refermasterid, referdetailid, filename, showflag) VALUES(0, " +
         std::to_string(house) + ", " + std::to_string(house) + ", " + Lit(planted) + ", 1)");
    // A file another account set stores: named by a row here, but the file is not in this store;
    // and a file of the other store that no row here names.
    const std::string foreign = NewStoredName(".jpg"), foreignOnly = NewStoredName(".jpg");
    std::filesystem::create_directories(storeDir(2));
    for (const auto& n : {foreign, foreignOnly}) std::ofstream(storeDir(2) / n) << "other account set";
    exec("INSERT INTO aa_picfile(referbilltype, refermasterid, referdetailid, filename, showflag) VALUES(0, " +
         std::to_string(house) + ", " + std::to_string(house) + ", " + Lit(foreign) + ", 1)");
    // A folder under a stored name.
    const std::string folder = NewStoredName("");
    // Again a valid name with a row, here without extension, but there are no file bytes behind
    // it.
    std::filesystem::create_directory(storeDir() / folder);
    exec("INSERT INTO aa_picfile(referbilltype, refermasterid, referdetailid, filename, showflag) VALUES(0, " +
         std::to_string(house) + ", " + std::to_string(house) + ", " + Lit(folder) + ", 0)");

    // Paths that climb out with either slash, absolute paths, doubled or unknown prefixes, a GUID
    // without its first brace, a control character, a colon, empty names and an extension of 21
    // characters. The planted, foreign and folder names near the end are well formed and fail on
    // what lies behind them.
    const std::vector<std::string> names = {
        "../accounts/act_1.db", "../../accounts/act_1.db", "/etc/passwd", "..\\act_1.db", guid + "/../" + f.stored,
        guid + ".jpg/x", "l_../" + f.stored, "x_" + f.stored, "l_l_" + f.stored, guid + "..jpg", guid + ".j:pg",
        guid + ".\x01jpg", guid.substr(1), " " + f.stored, f.stored + "/", "s_" + guid + ".jpg\\..", "", "l_",
        planted, "l_" + planted, foreign, foreignOnly, folder, guid + ".123456789012345678901",
    };
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        bool answered = false;
        std::string msg;
        // A refusal is still a regular answer: empty content, the filecontent field present and a
        // message that says why.
        EXPECT_EQ(Fetch(*admin, n, &answered, &msg), "");
        EXPECT_TRUE(answered);
        EXPECT_NE(msg, "");
    }
    EXPECT_EQ(Fetch(*admin, f.stored), f.bytes) << "the store still serves its own file";

    // An add under such a name is refused before any file is written.
    const auto before = filesOfStore();
    // The last name is well formed but already held by a row and by the planted link, so the add
    // must fail on that rather than on its form.
    for (const std::string& n : {std::string("../evil.jpg"), guid + "/x.jpg", "l_" + f.stored, guid + ".a.b", planted}) {
        SCOPED_TRACE(n);
        NewFile bad = ownerFile(house);
        bad.stored = n;
        EXPECT_NE(postMsg(*admin, AddBody(*admin, bad)), "");
    }
    EXPECT_EQ(filesOfStore(), before);
    // The store is attachments/1, so "../evil.jpg" would land here, one folder up, where the
    // comparison of the store's files cannot see it.
    EXPECT_FALSE(std::filesystem::exists(server->dataDir() / "attachments" / "evil.jpg"));
    // file_size throws when the file is gone, so this notices a removed database as well as an
    // emptied one.
    EXPECT_EQ(std::filesystem::file_size(server->dataDir() / "accounts" / "act_1.db") > 0, true);
}

// Starts from requests that would be accepted and changes one detail in each, then does the same
// for edits and for the import. Where a message is given it must match exactly, which shows that
// the intended check refused the request.
TEST_F(AttachmentRulesTest, RequestsAClientNeverWritesAreRefusedAndStoreNothing) {
    const long long house = addHouse("AR-FORGE", "伪造业主", 1);
    const long long otherArea = addHouse("AR-FORGE2", "伪造业主二", 2);
    auto limited = LoggedIn(server->baseUrl(), addOperator("ar-area", "pw", {"0101103", "0101303", "0102902"}, false, 1),
                            "pw");
    // One change to a valid add. The change runs on the finished body, so it can make fields
    // disagree that AddBody fills from the same file.
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::string msg;  // "" for any refusal
        bool limitedOperator = false;
    };
    // Replaces the first place where the old text occurs in the value list. Both texts are copied
    // into the returned function, which runs long after this call has ended.
    auto setValues = [](const std::string& from, const std::string& to) {
        return [=](Json& b) {
            std::string v = b["fldcontent"];
            const size_t at = v.find(from);
            // Without this check a text that no longer occurs would send a valid request
            // unchanged. The assertion leaves only this function; the test goes on and is reported
            // as failed.
            ASSERT_NE(at, std::string::npos) << v;
            b["fldcontent"] = v.replace(at, from.size(), to);
        };
    };
    const std::string h = std::to_string(house);
    // With house 7 the values begin 1,'2026-12-16 08:00:00',0,7,7, for the administrator.
    // Replacing ",7,7," by ",7,8," changes just the detail id, and ",0,7," by ",2,7," just the
    // kind. Cutting at the last comma leaves 14 values for 15 columns.
    const std::vector<Case> cases = {
        {"a column more", [](Json& b) { b["fldname"] = std::string(b["fldname"]) + ",picfileid"; }, "图文的字段列表不正确！"},
        {"columns reordered", [](Json& b) { b["fldname"] = "opdate,opid,referbilltype,refermasterid,referdetailid,defaultflag,"
                                                            "bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag"; },
         "图文的字段列表不正确！"},
        {"a value missing", [](Json& b) { b["fldcontent"] = std::string(b["fldcontent"]).substr(0, std::string(b["fldcontent"]).rfind(',')); },
         "字段与数据的个数不一致！"},
        {"an expression for a value", setValues(",'2026-12-16 08:00:00',", ",(select 1),"), ""},
        {"another detail record", setValues("," + h + "," + h + ",", "," + h + "," + std::to_string(house + 1) + ","),
         "图文所属的记录不正确！"},
        {"an unknown kind", setValues(",0," + h + ",", ",2," + h + ","), "图文所属类型不正确：2"},
        {"a missing owner", setValues("," + h + "," + h + ",", ",999999,999999,"), "业主不存在或已被删除：999999"},
        {"fileflag other than showflag", [](Json& b) { b["fileflag"] = "0"; }, "图文的文件类型与数据不一致！"},
        {"another stored name in the values", [](Json& b) { b["filename"] = NewStoredName(".jpg"); }, "图文的文件名与数据不一致！"},
        {"no file data", [](Json& b) { b["filedata"] = ""; }, "图文文件的内容为空！"},
        {"file data not Base64", [](Json& b) { b["filedata"] = "@@@@"; }, "图文文件的内容无法解码！"},
        {"an owner of another area", setValues("," + h + "," + h + ",", "," + std::to_string(otherArea) + "," + std::to_string(otherArea) + ","),
         // As for an owner who is not there: the answer tells nothing of other areas' owners.
         "业主不存在或已被删除：" + std::to_string(otherArea), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QvClient& client = c.limitedOperator ? *limited : *admin;
        NewFile f = ownerFile(house);
        Json body = AddBody(client, f);
        c.change(body);
        const auto files = filesOfStore();
        const long long rows = count("aa_picfile");
        const std::string msg = postMsg(client, body);
        // An empty expected text stands for any refusal, so it must not be compared: an empty
        // message means success.
        if (c.msg.empty()) {
            EXPECT_NE(msg, "");
        }
        else EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(count("aa_picfile"), rows);
        EXPECT_EQ(filesOfStore(), files);
    }

    // Edits of other columns, and match conditions that are more than a field and a key.
    const long long id = add(*admin, ownerFile(house));
    // The third text hides a forbidden column behind an allowed one, and the fourth gives an
    // allowed column an expression instead of a literal. All four get the same message.
    for (const char* set : {"filename='../x'", "referbilltype=1", "remark='a',refermasterid=5", "remark=remark+1"}) {
        SCOPED_TRACE(set);
        EXPECT_EQ(postMsg(*admin, EditBody(*admin, id, set)), "图文只能修改默认、保密、名称和备注！");
    }
    // In turn: a condition that is true for every owner, a column that is not offered, a valid
    // match with more behind it, a match that disagrees with the key sent beside it, and a value
    // without quotes.
    for (const auto& [condition, key] : std::vector<std::pair<std::string, std::string>>{
             {"1=1 or name='x'", "x"}, {"houseid='1'", "1"}, {"name='AR-FORGE' or 1=1", "AR-FORGE"},
             {"tablecode='AR-FORGE'", "AR-FORGE2"}, {"tablecode=AR-FORGE", "AR-FORGE"}}) {
        SCOPED_TRACE(condition);
        Json body = InputBody(*admin, ownerFile(0), "tablecode", key);
        // Only the condition is replaced; checkuser keeps the key that InputBody wrote.
        body["checkcontent"] = condition;
        EXPECT_NE(postMsg(*admin, body, "AA_InputFile"), "");
    }
    Json staffImport = InputBody(*admin, ownerFile(0), "tablecode", "AR-FORGE");
    // The import's values have no record ids, so the first ",0," is the kind that follows the
    // date. It becomes 1, a staff member's file.
    staffImport["fldcontent"] = std::string(staffImport["fldcontent"]).replace(std::string(staffImport["fldcontent"]).find(",0,"), 3, ",1,");
    EXPECT_EQ(postMsg(*admin, staffImport, "AA_InputFile"), "只能导入业主图文！");
    // The limited operator imports only to owners of his area.
    EXPECT_EQ(postMsg(*limited, InputBody(*limited, ownerFile(0), "tablecode", "AR-FORGE2"), "AA_InputFile"),
              "未找到业主：AR-FORGE2");
    // The same operator and the same kind of request succeed for an owner of his own area, so the
    // refusal before it came from the area.
    EXPECT_EQ(postMsg(*limited, InputBody(*limited, ownerFile(0), "tablecode", "AR-FORGE"), "AA_InputFile"), "");
}
