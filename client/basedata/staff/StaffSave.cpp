#include "client/basedata/staff/StaffSave.h"

#include <QDateTime>
#include <QStringList>

#include "client/basedata/patterns/SaveRequest.h"
#include "client/basedata/staff/RightsMatrix.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"

namespace qv {

namespace {

bool NoDate(const QString& date) { return date == QLatin1String(staff::kNoDate); }
QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The column and value lists of an insert, each entry taken only when present.
class InsertLists {
public:
    void text(const char* column, const QString& value) {
        if (!value.isEmpty()) add(column, Quoted(value));
    }
    void id(const char* column, int value) {
        if (value != 0) add(column, QString::number(value));
    }
    void date(const char* column, const QString& value) {
        if (!NoDate(value)) add(column, Quoted(value));
    }
    void add(const char* column, const QString& value) {
        columns_ << QString::fromLatin1(column);
        values_ << value;
    }
    void columnOnly(const char* column) { columns_ << QString::fromLatin1(column); }
    QString columns() const { return columns_.join(u','); }
    QString values() const { return values_.join(u','); }

private:
    QStringList columns_, values_;
};

// The SET list of an update from the fields that differ.
class Assignments {
public:
    void text(const char* column, const QString& now, const QString& was) {
        if (now != was) parts_ << QString::fromLatin1(column) + u'=' + Quoted(now);
    }
    void id(const char* column, int now, int was) {
        if (now != was)
            parts_ << QString::fromLatin1(column) + u'=' + (now == 0 ? QStringLiteral("NULL") : QString::number(now));
    }
    // The field's text against the control's date: a NULL field ("") always
    // differs from an empty control ("0000-00-00"), so it is sent as null again.
    void date(const char* column, const QString& now, const QString& was) {
        if (now == was) return;
        parts_ << QString::fromLatin1(column) + (NoDate(now) ? QStringLiteral("=null") : u'=' + Quoted(now));
    }
    void flag(const char* column, bool now, bool was) {
        if (now != was) parts_ << QString::fromLatin1(column) + u'=' + Flag(now);
    }
    void raw(const QString& part) { parts_ << part; }
    QString joined() const { return parts_.join(u','); }

private:
    QStringList parts_;
};

MasterDetailRequest StaffRequestBase(int editId) {
    MasterDetailRequest r;
    r.tbname = QString::fromLatin1(staff::kTable);
    r.repeat = QStringLiteral("员工编号");
    r.tbid = QString::fromLatin1(staff::kKey);
    r.mTbid = editId;
    r.billid = 3;
    r.detailTable = QString::fromLatin1(staff::kRightsTable);
    r.detailKey = QString::fromLatin1(staff::kRightsKey);
    return r;
}

QString StaffNoTest(const QString& staffNo) { return QStringLiteral("tablecode=") + Quoted(staffNo); }

MasterDetailRequest StaffInsert(const StaffForm& f, int editId, const StaffStamp& stamp) {
    InsertLists l;
    l.text("name", f.name);
    l.text("namecode", f.namecode);
    l.text("phone", f.phone);
    l.date("birthday", f.birthday);
    l.text("sex", f.sex);
    l.text("place", f.place);
    l.text("education", f.education);
    l.text("professional", f.professional);
    l.text("school", f.school);
    l.text("job", f.job);
    l.id("departmentid", f.departmentId);
    l.date("entrydate", f.entrydate);
    l.date("leavedate", f.leavedate);
    l.text("idcard", f.idcard);
    l.text("zip", f.zip);
    l.text("adr", f.adr);
    l.text("wxcode", f.wxcode);
    l.text("e_mail", f.email);
    l.text("qq", f.qq);
    l.text("remark", f.remark);
    l.add("useflag", Flag(f.left));
    l.add("loginflag_p", Flag(f.desktopLogin));
    l.add("loginflag_m", Flag(f.mobileLogin));
    l.add("gly_flag", Flag(f.admin));
    l.add("zg_flag", Flag(f.supervisor));
    l.add("kj_flag", Flag(f.accountant));
    l.add("sk_flag", Flag(f.cashier));
    l.add("ywy_flag", Flag(f.salesperson));
    l.add("startdate", Quoted(stamp.today));
    l.add("updatetime", Quoted(stamp.now));
    l.add("updateopid", QString::number(stamp.operatorId));
    // The column always: an empty staff number is the server's to fill, as the missing last value.
    if (f.tablecode.isEmpty())
        l.columnOnly("tablecode");
    else
        l.add("tablecode", Quoted(f.tablecode));

    MasterDetailRequest r = StaffRequestBase(editId);
    r.updateflag = QStringLiteral("1");
    r.fldname = l.columns();
    r.fldcontent = l.values();
    r.condition = StaffNoTest(f.tablecode);
    r.checkid = r.condition;
    r.billflag = f.tablecode.isEmpty() ? 1 : 0;
    return r;
}

MasterDetailRequest StaffUpdate(const StaffForm& f, const StaffForm& was, int editId, const StaffStamp& stamp) {
    Assignments a;
    a.text("name", f.name, was.name);
    a.text("namecode", f.namecode, was.namecode);
    a.text("tablecode", f.tablecode, was.tablecode);
    a.text("phone", f.phone, was.phone);
    a.date("birthday", f.birthday, was.birthday);
    a.text("sex", f.sex, was.sex);
    a.text("place", f.place, was.place);
    a.text("education", f.education, was.education);
    a.text("professional", f.professional, was.professional);
    a.text("school", f.school, was.school);
    a.text("job", f.job, was.job);
    a.id("departmentid", f.departmentId, was.departmentId);
    a.date("entrydate", f.entrydate, was.entrydate);
    a.date("leavedate", f.leavedate, was.leavedate);
    a.text("idcard", f.idcard, was.idcard);
    a.text("zip", f.zip, was.zip);
    a.text("adr", f.adr, was.adr);
    a.text("wxcode", f.wxcode, was.wxcode);
    a.text("e_mail", f.email, was.email);
    a.text("qq", f.qq, was.qq);
    a.text("remark", f.remark, was.remark);
    a.flag("useflag", f.left, was.left);
    a.flag("loginflag_p", f.desktopLogin, was.desktopLogin);
    a.flag("loginflag_m", f.mobileLogin, was.mobileLogin);
    a.flag("gly_flag", f.admin, was.admin);
    a.flag("zg_flag", f.supervisor, was.supervisor);
    a.flag("kj_flag", f.accountant, was.accountant);
    a.flag("sk_flag", f.cashier, was.cashier);
    a.flag("ywy_flag", f.salesperson, was.salesperson);
    a.raw(QStringLiteral("updatetime=") + Quoted(stamp.now));
    a.raw(QStringLiteral("updateopid=") + QString::number(stamp.operatorId));

    MasterDetailRequest r = StaffRequestBase(editId);
    r.updateflag = QStringLiteral("2");  // never empty: the stamp always goes
    r.fldcontent = a.joined();
    r.condition = QStringLiteral("staffid=") + QString::number(editId);
    r.checkid = r.condition;
    r.checkfld = f.tablecode != was.tablecode ? StaffNoTest(f.tablecode) : QStringLiteral("staffid<0");
    return r;
}

}  // namespace

StaffStamp CurrentStaffStamp() {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.date().toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            gOperatorId};
}

MasterDetailRequest BuildStaffSave(int saveAction, const StaffForm& form, const StaffForm& loaded, int editId,
                                   const StaffStamp& stamp) {
    if (saveAction == 0 || saveAction == 1) return StaffInsert(form, editId, stamp);
    return StaffUpdate(form, loaded, editId, stamp);
}

QString SaveStaff(const MasterDetailRequest& request, RightsMatrix& matrix, MemTable& rights, MemTable& edit1,
                  HttpClient& http, int& editId) {
    // Whatever the synchronisation manages goes out; the rest stays marked for the next save.
    if (matrix.HasRightChanges()) matrix.SyncRightsToDetail(rights);
    const MasterDetailResult result = SendMasterDetailSave(request, rights, http);
    if (request.inserting() && result.tbid > 0) editId = result.tbid;
    if (editId > 0)
        GetPackData(edit1, http, 0, QString::fromLatin1(staff::kView), QStringLiteral("*"),
                    QStringLiteral("staffid asc"), 1, QStringLiteral("staffid=") + QString::number(editId));
    return result.msg;
}

}  // namespace qv
