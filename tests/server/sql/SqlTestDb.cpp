/*
 * Builds a small database with fixed rows for the SQL tests and gives them short ways to run
 * statements on it. The constructor opens the file, registers the SQL functions and the Chinese
 * collation on the connection and then creates the schema. Query and Write prepare their statement
 * through PrepareChecked with an AuthConfig and turn every outcome into a string, so a test can
 * compare results and refusals alike. ReadConfig and HidingConfig supply such configurations, both
 * built on the table list of AllTables.
 */
#include "tests/server/sql/SqlTestDb.h"

#include <gtest/gtest.h>

#include "server/sql/ChineseCollation.h"

namespace qv::sql::test {
namespace {

// Gives the SQL functions a constant time, so that results do not change with the day of the run
// against the fixed dates in the rows.
std::string FixedNow() { return kNow; }

// Many rows sit on an edge: times of 00:00:00 and 23:59:59, a birthday on 29 February, NULL dates,
// a name with a quote. Most INSERTs list no columns, so a column added to such a table needs a
// value in every one of its rows. The views use LEFT JOIN, so a row without a partner stays with
// NULLs. Tests may compare whole results, so a changed or added row can alter what they see.
const char* kSchema = R"SQL(
CREATE TABLE aa_department (departmentid INTEGER PRIMARY KEY, name TEXT, namecode TEXT,
  controller TEXT, billmark TEXT, remark TEXT, useflag INTEGER DEFAULT 0);
INSERT INTO aa_department VALUES (1,'东区','dq','','','',0),(2,'西区','xq','','','',0),(3,'旧区','jq','','','',1);

CREATE TABLE aa_house (houseid INTEGER PRIMARY KEY, tablecode TEXT, name TEXT, namecode TEXT,
  linkman TEXT, phone TEXT, wxcode TEXT, idcard TEXT, remark TEXT, useflag INTEGER, levelcode TEXT,
  departmentid INTEGER, newchargedate TEXT, htenddate TEXT, birthday TEXT);
INSERT INTO aa_house VALUES
 (1,'A101','张三','zs','张三','13800000001','wx1','id1','备注一',0,'0102',1,'2021-05-01','2024-12-25','1990-12-25'),
 (2,'A102','李四','ls','李太','13800000002','wx2','id2','',0,'0103',1,'2021-06-15',NULL,'1988-02-29'),
 (3,'B201','O''Neil','on','王五','13900000003','','','VIP客户',0,'0102',2,NULL,'2024-12-10','2000-01-05'),
 (4,'B202','赵六','zl','','','','','',1,'0201',2,'2021-06-01','2025-03-01',NULL);
CREATE VIEW v_aa_houselist AS SELECT h.*, d.name AS by_department, h.birthday AS by_birthday
  FROM aa_house h LEFT JOIN aa_department d ON d.departmentid = h.departmentid;

CREATE TABLE aa_staff (staffid INTEGER PRIMARY KEY, tablecode TEXT, name TEXT, namecode TEXT,
  phone TEXT, adr TEXT, remark TEXT, useflag INTEGER, departmentid INTEGER, loginflag_p INTEGER,
  loginflag_m INTEGER, zg_flag INTEGER, pwd TEXT);
INSERT INTO aa_staff VALUES (1,'S01','管理员','gly','','一路','',0,1,1,0,0,'hash1'),
 (2,'S02','收款员','sky','','二路','',0,1,0,1,1,'hash2'), (3,'S03','离职','lz','','','',1,2,0,0,1,'hash3');
CREATE VIEW v_aa_stafflist AS SELECT s.staffid, s.tablecode, s.name, s.namecode, s.phone, s.adr,
  s.remark, s.useflag, s.departmentid, s.loginflag_p, s.loginflag_m, s.zg_flag, d.name AS by_department
  FROM aa_staff s LEFT JOIN aa_department d ON d.departmentid = s.departmentid;
-- A view that (wrongly) shows the password: the authorizer must still hide it.
CREATE VIEW v_staff_all AS SELECT * FROM aa_staff;

CREATE TABLE aa_chargeitem (chargeitemid INTEGER PRIMARY KEY, tablecode TEXT, name TEXT, chargeflag INTEGER);
INSERT INTO aa_chargeitem VALUES (1,'01','物业费',0),(2,'02','水费',3);
CREATE TABLE aa_chargetype (chargetypeid INTEGER PRIMARY KEY, name TEXT, defaultflag INTEGER, useflag INTEGER);
INSERT INTO aa_chargetype VALUES (1,'现金',1,0),(2,'微信',1,0),(3,'转账',0,0);

CREATE TABLE aa_housechargeitem (housechargeitemid INTEGER PRIMARY KEY, houseid INTEGER,
  chargeitemid INTEGER, enddate TEXT, useflag INTEGER DEFAULT 0);
INSERT INTO aa_housechargeitem VALUES (1,1,1,'2024-12-30',0),(2,1,1,'2025-02-01',0),
 (3,2,1,'2024-12-01',0),(4,2,2,'2024-12-25',0);
CREATE VIEW v_xt_warnlist AS SELECT i.*, c.chargeflag AS by_chargeflag, c.tablecode AS by_chargeitemno,
  h.departmentid FROM aa_housechargeitem i LEFT JOIN aa_chargeitem c ON c.chargeitemid = i.chargeitemid
  LEFT JOIN aa_house h ON h.houseid = i.houseid;

CREATE TABLE ss_sale (saleid INTEGER PRIMARY KEY, billcode TEXT, billdate TEXT, houseid INTEGER,
  opid INTEGER, zgid INTEGER, billstate INTEGER, empdate TEXT, departmentid INTEGER, m_remark TEXT);
INSERT INTO ss_sale VALUES
 (1,'SK001','2024-12-20',1,1,1,1,'2024-12-20 23:59:59',1,''),
 (2,'SK002','2024-12-19',2,2,NULL,0,NULL,1,'补交'),
 (3,'SK003','2024-12-14',3,1,NULL,1,'2024-12-14 08:00:00',2,''),
 (4,'SK004','2024-11-30',1,1,NULL,2,'2024-11-30 09:00:00',2,''),
 (5,'SK005','2023-12-31',4,2,NULL,1,'2023-12-31 10:00:00',1,''),
 (6,'SK006','2024-12-15',1,2,NULL,1,'2024-12-15 00:00:00',1,'');
CREATE TABLE ss_saledetail (saledetailid INTEGER PRIMARY KEY, saleid INTEGER, chargeitemid INTEGER,
  amt REAL, d_remark TEXT);
INSERT INTO ss_saledetail VALUES (1,1,1,100,'一月'),(2,1,2,50,''),(3,2,2,30,'说明x'),(4,3,1,20,'');
CREATE VIEW v_ss_sale AS SELECT s.*, h.tablecode AS by_houseno, h.name AS by_housename,
  o.name AS by_op, o.name AS by_skr FROM ss_sale s LEFT JOIN aa_house h ON h.houseid = s.houseid
  LEFT JOIN aa_staff o ON o.staffid = s.opid;
CREATE VIEW v_ss_saledetail AS SELECT d.*, c.tablecode AS by_chargeitemno, c.name AS by_chargeitemname
  FROM ss_saledetail d LEFT JOIN aa_chargeitem c ON c.chargeitemid = d.chargeitemid;

CREATE TABLE oa_callboard (callboardid INTEGER PRIMARY KEY, title TEXT, startdate TEXT, enddate TEXT,
  viewcnt INTEGER DEFAULT 0);
INSERT INTO oa_callboard VALUES (1,'一','2024-12-01','2024-12-31',0),
 (2,'二','2024-12-20 15:00:00','2024-12-20 16:00:00',0),(3,'三','2024-12-21','2025-01-01',0),
 (4,'四','2024-11-01','2024-12-19',0);
CREATE TABLE oa_note (noteid INTEGER PRIMARY KEY, opid INTEGER, flag INTEGER);
INSERT INTO oa_note VALUES (1,1,1),(2,2,0),(3,2,1);
CREATE TABLE oa_smsconfig (smsconfigid INTEGER PRIMARY KEY, webname TEXT, webpwd TEXT);
INSERT INTO oa_smsconfig VALUES (1,'net','secret');
CREATE TABLE xt_log (logid INTEGER PRIMARY KEY, billid INTEGER, logflag INTEGER, opdate TEXT, opcontent TEXT);
INSERT INTO xt_log VALUES (1,1,1,'2024-12-20 14:03:11','新增'),(2,1,1,'2024-12-15 00:00:01','修改'),
 (3,2,2,'2024-12-14 23:59:59','审核');
CREATE TABLE aa_picfile (picfileid INTEGER PRIMARY KEY, referbilltype INTEGER, refermasterid INTEGER,
  referdetailid INTEGER, bm INTEGER);
INSERT INTO aa_picfile VALUES (5,0,1,0,0),(7,0,1,0,1),(9,1,2,3,0),(10,0,2,0,0);
CREATE TABLE aa_stafflvcfg (stafflvcfgid INTEGER PRIMARY KEY, staffid INTEGER, gridname TEXT,
  m_showflag INTEGER, m_colno INTEGER, m_caption TEXT, m_width INTEGER, m_label TEXT, m_fieldname TEXT,
  m_format TEXT, m_align INTEGER, m_sum INTEGER, d_decimalplaces INTEGER, m_mask TEXT, f1 INTEGER,
  f2 INTEGER, f3 INTEGER, f4 INTEGER, f5 INTEGER, f6 INTEGER, f7 INTEGER, f8 INTEGER);
INSERT INTO aa_stafflvcfg (staffid, gridname, m_showflag, m_colno) VALUES (1,'业主目录主项',1,2),
 (1,'业主目录主项',0,1),(2,'业主目录主项',1,1);
)SQL";

}  // namespace

// path must lead to a database without these tables, because CREATE TABLE fails on one that
// exists. The checks are EXPECTs, so a failed step is reported and the constructor goes on.
SqlTestDb::SqlTestDb(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    // Functions and collations belong to a connection and are not stored in the file, so they have
    // to be registered each time it is opened.
    EXPECT_TRUE(RegisterSqlFunctions(db_, &FixedNow).ok());
    EXPECT_TRUE(RegisterChineseCollation(db_).ok());
    exec(kSchema);
}

// Unlike sqlite3_close, the v2 call also accepts a connection with unfinished statements and frees
// it once the last of them is finalized.
SqlTestDb::~SqlTestDb() { sqlite3_close_v2(db_); }

// Runs all statements in sql up to the first that fails. Without a BEGIN in the text, those before
// it stay in effect.
void SqlTestDb::exec(const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << sql;
    // SQLite allocates the message, so SQLite has to free it; passing null when there was no error
    // is allowed.
    sqlite3_free(err);
}

// Kept by hand: a table or view added to kSchema has to be added here too, or the configurations
// below will not include it.
std::set<std::string> SqlTestDb::AllTables() {
    return {"aa_department", "aa_house",      "v_aa_houselist",     "aa_staff",      "v_aa_stafflist",
            "v_staff_all",   "aa_chargeitem", "aa_chargetype",      "aa_housechargeitem",
            "v_xt_warnlist", "ss_sale",       "ss_saledetail",      "v_ss_sale",     "v_ss_saledetail",
            "oa_callboard",  "oa_note",       "oa_smsconfig",       "xt_log",        "aa_picfile",
            "aa_stafflvcfg"};
}

// Allows reading the whole schema and lists the two password columns as secretColumns.
// HidingConfig lists the same two as hiddenColumns, so a test can compare both ways of treating
// them.
AuthConfig SqlTestDb::ReadConfig() {
    AuthConfig c = AuthConfig::ForRead(AllTables());
    c.secretColumns = {{"aa_staff", "pwd"}, {"oa_smsconfig", "webpwd"}};
    return c;
}

AuthConfig SqlTestDb::HidingConfig() {
    AuthConfig c = AuthConfig::ForRead(AllTables());
    c.hiddenColumns = {{"aa_staff", "pwd"}, {"oa_smsconfig", "webpwd"}};
    return c;
}

// Joins the values of column col over all rows with commas. "SELECT name FROM aa_chargetype ORDER
// BY chargetypeid" gives "现金,微信,转账", and no rows give "". A statement that is refused or fails
// gives "ERROR: " and the message.
std::string SqlTestDb::Query(const std::string& sql, const AuthConfig& config, int col) {
    CheckedStatement stmt;
    Status s = PrepareChecked(db_, sql, config, &stmt);
    if (!s) return "ERROR: " + s.message();
    std::string out;
    int rc;
    bool first = true;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        // A flag is used and not out.empty(), because the first value may itself be empty: ''
        // followed by 'x' has to give ",x".
        if (!first) out += ",";
        first = false;
        // SQLite returns numbers as text here too, and a null pointer for NULL. The pointer holds
        // only until the next step, so the value is copied at once.
        const unsigned char* t = sqlite3_column_text(stmt.get(), col);
        out += t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    // The loop also ends on an error; the rows collected until then are dropped and the message is
    // returned.
    if (rc != SQLITE_DONE) return std::string("ERROR: ") + sqlite3_errmsg(db_);
    return out;
}

// Returns "" when the statement ran to its end and otherwise the bare message, without the "ERROR:
// " that Query puts in front.
std::string SqlTestDb::Write(const std::string& sql, const std::vector<SqlValue>& params,
                             const AuthConfig& config) {
    CheckedStatement stmt;
    Status s = PrepareChecked(db_, sql, config, &stmt);
    if (!s) return s.message();
    // SQLite numbers its parameters from 1, so the first value goes to the first placeholder.
    s = BindValues(stmt.get(), 1, params);
    if (!s) return s.message();
    // The message is copied into the returned string before stmt is destroyed, so finalizing the
    // statement cannot change it.
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) return sqlite3_errmsg(db_);
    return "";
}

}  // namespace qv::sql::test
