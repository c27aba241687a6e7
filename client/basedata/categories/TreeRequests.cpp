/*
 * Builds and posts the three tree writes. They share one method path, and treeflag tells them
 * apart: "0" inserts, "1" updates and "2" deletes the whole tree. Each post function pairs its
 * body with the text to return when no usable reply comes, so callers need only test for an empty
 * string.
 */
#include "client/basedata/categories/TreeRequests.h"

#include "common/protocol/Methods.h"

namespace qv {

RequestBody TreeInsertBody(const TreeInsert& v) {
    RequestBody b = RequestBody::Envelope();
    b.add("treeflag", "0")
        .add("tbname", v.tbname)
        .add("fldcontent", v.fldcontent)
        .add("condition", v.condition)
        .add("keyid", v.keyid)
        .add("parentid", v.parentid)
        .add("tbcode", v.tbcode);
    return b;
}

RequestBody TreeUpdateBody(const TreeUpdate& v) {
    RequestBody b = RequestBody::Envelope();
    b.add("treeflag", "1")
        .add("updateflag", "0")
        .add("tbname", v.tbname)
        .add("fldcontent", v.fldcontent)
        .add("checkfld", v.checkfld)
        .add("keyid", v.keyid)
        .add("tbid", v.tbid)
        .add("parentid", v.parentid);
    return b;
}

// Carries no key or condition, only the table name, so the caller must have asked the user before
// posting it.
RequestBody TreeDeleteAllBody(const QString& tbname) {
    RequestBody b = RequestBody::Envelope();
    b.add("treeflag", "2").add("tbname", tbname);
    return b;
}

QString PostTreeInsert(HttpClient& http, const TreeInsert& v) {
    return PostForMessage(http, MethodPath(method::kTree1), TreeInsertBody(v), QStringLiteral("保存失败！"));
}

QString PostTreeUpdate(HttpClient& http, const TreeUpdate& v) {
    return PostForMessage(http, MethodPath(method::kTree1), TreeUpdateBody(v), QStringLiteral("保存失败！"));
}

QString PostTreeDeleteAll(HttpClient& http, const QString& tbname) {
    return PostForMessage(http, MethodPath(method::kTree1), TreeDeleteAllBody(tbname), QStringLiteral("删除失败！"));
}

}  // namespace qv
