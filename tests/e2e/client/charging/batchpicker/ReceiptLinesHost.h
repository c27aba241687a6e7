#pragma once
// A stand-in for the receipt entry as the batch picker sees it: the line
// table of a new receipt read from the server ("v_ss_saledetail a" with no
// line, so it has the view's fields), its grid, and the receipt line
// computation with the server's tiers in the table's beforePost.
#include <QVBoxLayout>
#include <QWidget>
#include <mutex>

#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/logic/LineComputation.h"
#include "client/receipts/logic/TierSource.h"
#include "common/MemTable.h"

namespace qv::test {

class ReceiptLinesHost : public QWidget {
public:
    ReceiptLinesHost() : tiers_(tierHttp_, tierTable_, tierLock_) {
        GetPackData(FDM_Detail1, http_, 0, QStringLiteral("v_ss_saledetail a"), QStringLiteral("*"),
                    QStringLiteral("saledetailid asc"), 1, QStringLiteral("saleid=0"));
        FDM_Detail1.beforePost = [this](MemTable& t) {
            ++computed;
            ComputeReceiptLine(t, inputs, tiers_);
        };
        model_ = new MemTableModel(&FDM_Detail1, this);
        cxGrid2 = new DataGrid(this);
        cxGrid2->setSourceModel(model_);
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(cxGrid2);
    }
    ~ReceiptLinesHost() override { model_->detach(); }

    // A line the receipt has already.
    void AddLine(int chargeItemId, const char* name) {
        FDM_Detail1.append();
        FDM_Detail1.field("chargeitemid").setInteger(chargeItemId);
        FDM_Detail1.field("by_chargeitemname").setString(name);
        FDM_Detail1.field("qty").setString("1");
        FDM_Detail1.post();
    }
    std::string Text(int row, const char* field) const {
        return FDM_Detail1.textAt(row, FDM_Detail1.fieldIndex(field));
    }

    MemTable FDM_Detail1;
    DataGrid* cxGrid2 = nullptr;
    LineInputs inputs;
    int computed = 0;  // posts that ran the line computation

private:
    HttpClient http_{30000, 5000};
    HttpClient tierHttp_{30000, 5000};
    MemTable tierTable_;
    std::mutex tierLock_;
    ServerTierSource tiers_;
    MemTableModel* model_ = nullptr;
};

}  // namespace qv::test
