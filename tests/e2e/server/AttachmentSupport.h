/*
 * Turns a NewFile into the JSON bodies for adding, importing, editing, deleting and fetching
 * attachments, and decodes what a fetch brings back. A test takes a name from NewStoredName, fills
 * a NewFile and passes it with a client to one of the body functions. The values carry that
 * client's operator number, so the same client should post the body. Column names and values are
 * matched by position: whoever changes a list in fldname must change FileValues too.
 */
#pragma once
// Requests of the attachment methods as the client writes them, for the tests of the store.
#include <atomic>
#include <cstdio>
#include <string>

#include "common/Base64.h"
#include "tests/e2e/server/MethodBodies.h"
#include "tests/e2e/server/QvClient.h"

namespace qv::test {

// A new stored name: "{GUID}" + ext, different for every call of a test run.
inline std::string NewStoredName(const std::string& ext = ".jpg") {
    // The counter is shared by all test files of the program and atomic, so threads get different
    // names too. It starts again with each process.
    static std::atomic<unsigned> n{0x1000};
    char buf[64];
    // Twelve padded digits keep the GUID at its fixed length: the first name is
    // {6F9619FF-8B86-D011-B42D-000000001000}, 38 characters before the extension.
    std::snprintf(buf, sizeof buf, "{6F9619FF-8B86-D011-B42D-%012X}", n++);
    return buf + ext;
}

// Base64 in lines of 76 characters with CRLF between them and none at the end. 100 bytes give 136
// characters, so lines of 76 and 60 and 138 characters in all; no bytes give an empty text.
inline std::string Lines76(const std::string& bytes) {
    const std::string plain = Base64Encode(bytes);
    std::string out;
    // Two characters for every 76 are a 38th of the length; the 2 covers the rounding.
    out.reserve(plain.size() + plain.size() / 38 + 2);
    for (size_t i = 0; i < plain.size(); i += 76) {
        if (i) out += "\r\n";
        out.append(plain, i, 76);
    }
    return out;
}

// Used for the tests' own SQL as well as for the values inside a request.
inline std::string Lit(const std::string& text) { return "'" + Quoted(text) + "'"; }

struct NewFile {
    int kind = 0;            // referbilltype
    long long record = 0;    // refermasterid = referdetailid
    std::string stored;      // filename
    std::string bytes;
    int showflag = 1;
    std::string username = "照片.jpg";
    bool defaultFlag = false, confidential = false;
    std::string remark;
};

// The values in the order of fldname. An import leaves out the two record ids, because the server
// finds the owner itself.
inline std::string FileValues(const QvClient& c, const NewFile& f, bool withRecord) {
    // A stored name is 38 characters plus its extension. Shorter names, as the refusal tests use,
    // give an empty extension instead of an exception from substr.
    const std::string ext = f.stored.size() > 38 ? f.stored.substr(38) : "";
    std::string v = std::to_string(c.op) + ",'2026-12-16 08:00:00'," + std::to_string(f.kind) + ",";
    if (withRecord) v += std::to_string(f.record) + "," + std::to_string(f.record) + ",";
    // True is written as -1. The size is rounded up to whole K: 1 and 1024 bytes give 1K, 1025
    // bytes give 2K.
    v += std::string(f.defaultFlag ? "-1" : "0") + "," + (f.confidential ? "-1" : "0") + "," + Lit(f.username) + "," +
         Lit(f.stored) + "," + Lit(f.remark) + "," + Lit(ext) + ",'" + std::to_string((f.bytes.size() + 1023) / 1024) +
         "K'," + Lit("D:\\照片\\" + f.username) + ",0," + std::to_string(f.showflag);
    return v;
}

inline Json AddBody(const QvClient& c, const NewFile& f) {
    Json b = Envelope(c);
    b["editflag"] = "0";
    b["fileflag"] = std::to_string(f.showflag);
    b["filedata"] = Lines76(f.bytes);
    b["filename"] = f.stored;
    b["fldname"] =
        "opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,filetype,"
        "filesize,filepath,upstatus,showflag";
    b["fldcontent"] = FileValues(c, f, true);
    b["tbid"] = "0";
    return b;
}

// Here fldcontent holds assignments such as "bm=0" instead of a value list, though fldname still
// names all columns. The row is chosen by tbid, and no file is sent.
inline Json EditBody(const QvClient& c, long long id, const std::string& changes, int showflag = 1) {
    Json b = Envelope(c);
    b["editflag"] = "1";
    b["fileflag"] = std::to_string(showflag);
    b["filedata"] = "";
    b["filename"] = "";
    b["fldname"] = "opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,"
                   "filetype,filesize,filepath,upstatus,showflag";
    b["fldcontent"] = changes;
    b["tbid"] = std::to_string(id);
    return b;
}

inline Json DeleteBody(const QvClient& c, long long id, const std::string& stored) {
    Json b = Envelope(c);
    b["editflag"] = "2";
    b["fileflag"] = "2";
    b["filedata"] = "";
    b["filename"] = stored;
    b["fldname"] = "";
    b["fldcontent"] = "";
    b["tbid"] = std::to_string(id);
    return b;
}

// "AA_InputFile/" matching by "tablecode" or "name".
inline Json InputBody(const QvClient& c, const NewFile& f, const std::string& field, const std::string& key) {
    Json b = Envelope(c);
    b["editflag"] = "0";
    b["fileflag"] = std::to_string(f.showflag);
    b["filedata"] = Lines76(f.bytes);
    b["filename"] = f.stored;
    // The add's list without refermasterid and referdetailid, to fit the values made with
    // withRecord false.
    b["fldname"] = "opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,"
                   "showflag";
    b["fldcontent"] = FileValues(c, f, false);
    b["tbid"] = "0";
    // The key travels twice, quoted in this condition and plain in checkuser.
    b["checkcontent"] = field + "=" + Lit(key);
    b["addflag"] = "1";
    b["checkuser"] = key;
    return b;
}

inline Json GetBody(const QvClient& c, const std::string& uid) {
    Json b = Envelope(c);
    b["fileflag"] = "1";
    b["fileuid"] = uid;
    return b;
}

// The bytes "AA_GetFile/" answers ("" for an empty "filecontent"); `answered` false when the
// reply had no result object.
inline std::string Fetch(QvClient& c, const std::string& uid, bool* answered = nullptr, std::string* msg = nullptr) {
    Reply r = c.post("AA_GetFile", GetBody(c, uid));
    if (answered) *answered = r.ok() && r.result.contains("filecontent");
    if (msg) *msg = r.str("msg");
    // The marker keeps undecodable content apart from an empty answer, which tests read as a
    // refusal.
    auto bytes = Base64Decode(r.str("filecontent"));
    return bytes ? *bytes : std::string("<not base64>");
}

}  // namespace qv::test
