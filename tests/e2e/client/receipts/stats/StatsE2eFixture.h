#pragma once
// What the statistics windows' tests against the real server share: receipts
// of this month and the month before seeded straight into the account set,
// opening a window and waiting until its jobs are done, and the direct SQL
// the grids are compared with.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/stats/StatsWindow.h"
#include "common/MemTable.h"
#include "common/TextForms.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {

class StatsE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
        LoggedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        seed();
    }
    void TearDown() override {
        window.reset();
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }

    static std::string Day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

    // Six receipts: five of this month (three audited, one waiting, one void) and an audited one
    // of the month before. House B'201 has a quote in its number.
    void seed() {
        ASSERT_EQ(server->exec(
                      "INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(61, '东区', 'DQ', 0), "
                      "(62, '西区', 'XQ', 0);"
                      "INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p, zg_flag, sk_flag) "
                      "VALUES(82, '主管甲', '', 'Z1', 0, 0, 1, 0), (84, '收款丙', '', 'S1', 0, 0, 0, 1), "
                      "(85, '收款丁', '', 'S2', 0, 0, 0, 1);"
                      "INSERT INTO aa_chargetype(chargetypeid, name, useflag) VALUES(71, '内部划账', 0), (72, '代收款项', 0);"
                      "INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, useflag, departmentid) VALUES"
                      "(1, '张三', 'A101', '张太太', '13800000001', 0, 61), (2, '李四', 'B''201', '李先生', '13900000002', 0, 62),"
                      "(3, '王五', 'C301', '', '', 0, 61);"
                      "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, useflag) VALUES"
                      "(1, '物业费', 'WY001', 2, 0, 1, 0), (2, '水费', 'SF001', 3.5, 1, 4, 0), (3, '电费', 'DF001', 1, 1, 4, 0)"),
                  "");
        receipt(1, "SK-T-0001", first, 1, "82", "84", 61, "71", 1, {{1, 1, 100.10}, {2, 3, 10.5}});
        receipt(2, "SK-T-0002", first, 2, "NULL", "85", 62, "72", 1, {{1, 1, 80.25}, {3, 2, 0.35}});
        receipt(3, "SK-T-0003", today, 3, "NULL", "84", 61, "71", 1, {{2, 1, 7.77}});
        receipt(4, "SK-T-0004", first, 1, "NULL", "84", 61, "71", 0, {{1, 1, 50}});
        receipt(5, "SK-T-0005", first, 2, "82", "NULL", 62, "72", 2, {{3, 1, 20}});
        receipt(6, "SK-T-0006", prevMonth, 1, "NULL", "84", 61, "71", 1, {{1, 1, 99}});
    }
    struct Line {
        int item;
        double qty, amt;
    };
    void receipt(int id, const char* code, const QDate& date, int house, const char* zg, const char* skr, int area,
                 const char* payment, int state, std::initializer_list<Line> lines) {
        double total = 0;
        std::string values;
        for (const Line& l : lines) {
            total += l.amt;
            values += (values.empty() ? "" : ", ") + std::string("(") + std::to_string(id) + ", " +
                      std::to_string(l.item) + ", " + qv::FormatRoundTrip(l.qty) + ", " + qv::FormatRoundTrip(l.amt) + ", '第" +
                      std::to_string(l.item) + "项')";
        }
        const std::string t = qv::FormatRoundTrip(total);
        const std::string sql =
            "INSERT INTO ss_sale(saleid, billcode, billdate, billsource, billtype, opid, houseid, zgid, skrid, "
            "departmentid, chargetypeid, xm_amt, t_amt, ys_amt, ss_amt, billstate, printqty, empdate, zfdate) VALUES(" +
            std::to_string(id) + ", '" + code + "', '" + Day(date) + "', 0, 0, " + std::to_string(gOperatorId) + ", " +
            std::to_string(house) + ", " + zg + ", " + skr + ", " + std::to_string(area) + ", " + payment + ", " + t +
            ", " + t + ", " + t + ", " + t + ", " + std::to_string(state) + ", 0, " +
            (state >= 1 ? "'" + Day(date) + " 10:00:00'" : std::string("NULL")) + ", " +
            (state == 2 ? "'" + Day(date) + " 11:00:00'" : std::string("NULL")) + ");"
            "INSERT INTO ss_saledetail(saleid, chargeitemid, qty, amt, d_remark) VALUES " + values;
        ASSERT_EQ(server->exec(sql), "") << sql;
    }

    // Waits until the window's jobs are done and its table was loaded (or stayed closed).
    bool settle(StatsWindow* w) {
        return WaitFor([w] { return w->isEnabled() && RunningJobCount(w) == 0 && w->cxGrid1->columnCount() > 0; });
    }
    template <class W>
    W* open() {
        auto* w = new W;
        window.reset(w);
        w->show();
        EXPECT_TRUE(settle(w));
        return w;
    }
    void click(StatsWindow* w, QWidget* b) {
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(settle(w));
    }
    void refresh(StatsWindow* w) {
        w->cxGrid1->setFocus();
        QTest::keyClick(w->cxGrid1, Qt::Key_F5);
        EXPECT_TRUE(settle(w));
    }
    // The box 导出 shows, closed: the refusal of an operator without the export right.
    QString exportRefusal(StatsWindow* w) {
        QString refusal;
        OnNextModal([&](QWidget* m) {
            if (auto* box = qobject_cast<QMessageBox*>(m)) refusal = box->text();
            m->close();
        });
        QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return !refusal.isEmpty() && NoModal(); }));
        return refusal;
    }
    // 导出 of every row as text into path: the message shown, and the file's text.
    struct Exported {
        QString info, text;
    };
    Exported exportAllRows(StatsWindow* w, const QString& path) {
        // The prompts stay with the window: they hold what they need.
        w->ExportDialogs.askFile = [path](const QString&, QString& chosen, int& entry) {
            chosen = path;
            entry = 3;
            return true;
        };
        auto info = std::make_shared<QString>();
        w->ExportDialogs.showInfo = [info](const QString& text) { *info = text; };
        w->cxGrid1->selectAllRows();
        QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
        Exported out;
        out.info = *info;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        out.text = QString::fromUtf8(file.readAll());
        return out;
    }
    void choose(StatsWindow* w, int index) { QTest::mouseClick(w->RadioItems->button(index), Qt::LeftButton); }

    // "key=value" pairs of a query on the account set's file, split on ';'.
    std::map<std::string, std::string> pairs(const std::string& sql) {
        std::map<std::string, std::string> out;
        const std::string all = server->scalar("SELECT ifnull(group_concat(p, ';'), '') FROM (" + sql + ")");
        size_t from = 0;
        while (from < all.size()) {
            size_t end = all.find(';', from);
            if (end == std::string::npos) end = all.size();
            const std::string p = all.substr(from, end - from);
            out[p.substr(0, p.find('='))] = p.substr(p.find('=') + 1);
            from = end + 1;
        }
        return out;
    }
    // The receipts of this month up to today, every state: what 统计 selects with only 开单日期 ticked.
    std::string monthWhere() const {
        return "substr(b.billdate,1,10)>='" + Day(first) + "' and substr(b.billdate,1,10)<='" + Day(today) + "'";
    }
    // A group's key without its caption prefix.
    static std::string GroupKey(const QString& text) {
        const int at = text.indexOf(QStringLiteral("："));
        return (at < 0 ? text : text.mid(at + 1)).toStdString();
    }

    helpers::LocalGridDb db;
    const QDate today = QDate::currentDate();
    const QDate first = QDate(today.year(), today.month(), 1);
    const QDate prevMonth = first.addMonths(-1).addDays(9);
    std::unique_ptr<QWidget> window;
};

}  // namespace qv::test
