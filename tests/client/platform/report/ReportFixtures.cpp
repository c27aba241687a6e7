/*
 * Builds the shared inputs of the report tests and reads back what comes out. FillBill turns one
 * Bill into a receipt table with a single row and a second table with a row for each line, both
 * carrying the same saleid so that they can be joined. Document gives an empty page to which
 * callers append the bands made by TextBand; its 10 mm margins leave the 190 mm that TextBand uses
 * as text width. Once the engine has prepared its pages, PageText returns the text of one, while
 * RunTool starts an outside program and captures its output. The functions keep no state between
 * calls.
 */
#include "tests/client/platform/report/ReportFixtures.h"

#include <QProcess>

#include "client/platform/report/Papers.h"
#include "common/money/Amounts.h"

namespace qv::report::test {

void FillBill(const Bill& bill, MemTable& master, MemTable& detail) {
    // Columns are added just once, so a table that already has fields can be passed again. The
    // values in loadRow go by position: a field inserted here needs its value at the same place
    // there.
    if (master.fieldCount() == 0) {
        master.addField("saleid", FieldType::Int32);
        master.addField("billcode", FieldType::WideString, 50);
        master.addField("billdate", FieldType::Date);
        master.addField("by_housename", FieldType::WideString, 50);
        master.addField("by_houseno", FieldType::WideString, 50);
        master.addField("by_department", FieldType::WideString, 50);
        master.addField("by_chargetype", FieldType::WideString, 50);
        master.addField("by_skr", FieldType::WideString, 50);
        master.addField("by_op", FieldType::WideString, 50);
        master.addField("m_remark", FieldType::WideString, 255);
        master.addField("xm_amt", FieldType::Float);
        master.addField("ss_amt", FieldType::Float);
        master.addField("by_t_yjamt", FieldType::Float);
        master.addField("cnamt", FieldType::WideString, 100);
    }
    if (detail.fieldCount() == 0) {
        detail.addField("saledetailid", FieldType::Int32);
        detail.addField("saleid", FieldType::Int32);
        detail.addField("by_chargeitemno", FieldType::WideString, 30);
        detail.addField("by_chargeitemname", FieldType::WideString, 50);
        detail.addField("startdate", FieldType::Date);
        detail.addField("enddate", FieldType::Date);
        detail.addField("startqty", FieldType::Float);
        detail.addField("endqty", FieldType::Float);
        detail.addField("qty", FieldType::Float);
        detail.addField("price", FieldType::Float);
        detail.addField("amt", FieldType::Float);
        detail.addField("d_remark", FieldType::WideString, 255);
    }
    double total = 0;
    detail.beginLoad();
    // Line ids count up from saleid * 100: bill 1 gets 101, 102 and so on, with the item numbers
    // X101, X102. More than 100 lines would run into the ids of the next saleid.
    int id = bill.saleid * 100;
    for (const Line& l : bill.lines) {
        // Rounded before it is added, so the total is the sum of the amounts as stored in the
        // rows.
        const double amt = RoundAmount(2, l.qty * l.price);
        total += amt;
        detail.loadRow({Value{int64_t(++id)}, Value{int64_t(bill.saleid)}, Value{std::string("X") + std::to_string(id)},
                        Value{std::string(l.item)}, Value{DateTime::fromParts(2024, 5, 1)},
                        Value{DateTime::fromParts(2024, 5, 31)}, Value{0.0}, Value{0.0}, Value{l.qty}, Value{l.price},
                        Value{amt}, Value{std::string(l.remark)}});
    }
    detail.endLoad();
    // A caller's amount wins even where it differs from the lines.
    const double amount = bill.amount != 0 ? bill.amount : RoundAmount(2, total);
    master.beginLoad();
    master.loadRow({Value{int64_t(bill.saleid)}, Value{std::string(bill.billcode)}, Value{DateTime::fromParts(2024, 5, 20)},
                    Value{std::string(bill.owner)}, Value{std::string(bill.houseNo)}, Value{std::string(bill.area)},
                    Value{std::string("现金")}, Value{std::string("李收款")}, Value{std::string("王开单")},
                    Value{std::string("五月物业费")}, Value{amount}, Value{amount}, Value{500.0},
                    Value{AmountInWords(amount)}});
    master.endLoad();
}

Band TextBand(BandType type, const QString& bandName, const QString& objectName, const QString& text, double height,
              const QString& dataSet) {
    Band b;
    b.type = type;
    b.name = bandName;
    b.height = height;
    b.dataSet = dataSet;
    // With an empty object name the band stays bare, for callers that add their own objects.
    if (!objectName.isEmpty()) {
        ReportObject o;
        o.name = objectName;
        o.left = 0;
        o.top = 0;
        o.width = 190;
        o.height = height;
        o.text = text;
        o.wordWrap = false;
        b.objects.push_back(o);
    }
    return b;
}

ReportDocument Document(double heightMm) {
    ReportDocument d;
    d.page.paperName = CustomPaperName();
    d.page.width = 210;
    d.page.height = heightMm;
    d.page.marginLeft = d.page.marginRight = d.page.marginTop = d.page.marginBottom = 10;
    return d;
}

QString PageText(const ReportEngine& engine, int page) { return engine.prepared().pageText(page); }

QString RunTool(const QString& program, const QStringList& args, int* exitCode) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (exitCode) *exitCode = -1;
        return QString();
    }
    p.waitForFinished(120000);
    // A crashed program counts as -1, the same as one that did not start.
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace qv::report::test
