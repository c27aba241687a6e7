#pragma once
// Print tables shaped like the "PR_Print/" replies (receipt header of
// v_ss_sale, lines of v_ss_saledetail) and small templates built in code.
#include <QString>
#include <vector>

#include "client/platform/report/ReportEngine.h"
#include "common/MemTable.h"

namespace qv::report::test {

struct Line {
    const char* item;
    double qty, price;
    const char* remark = "";
};

struct Bill {
    int saleid = 1;
    const char* billcode = "SK202405001";
    const char* owner = "张三";
    const char* houseNo = "A-1-101";
    const char* area = "阳光花园";
    double amount = 0;  // 0: the sum of the lines
    std::vector<Line> lines;
};

// Fills `master` with one v_ss_sale row and `detail` with the bill's lines.
void FillBill(const Bill& bill, MemTable& master, MemTable& detail);

// A band of the given type with one text object (name, text) over the whole width.
Band TextBand(BandType type, const QString& bandName, const QString& objectName, const QString& text,
              double height = 6, const QString& dataSet = QString());

// A page of `heightMm` with 10 mm margins, 190 mm wide.
ReportDocument Document(double heightMm = 297);

// The texts of a prepared page, one per line.
QString PageText(const ReportEngine& engine, int page);

// Runs a program with fixed arguments (no shell); its standard output, or an empty text.
QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr);

}  // namespace qv::report::test
