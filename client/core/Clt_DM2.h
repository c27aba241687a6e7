#pragma once
// The data module: what several windows share for the whole run, above all
// one HTTP client and one in-memory table per shared helper (grid layouts,
// label captions, category trees, text-message templates and queueing,
// printing, tier reads, fixed charge items).
//
// Two jobs may run the same shared helper at once, so each client/table pair
// has its own lock: a helper holds it (SharedPairLock) from its first request
// to the last use of the table, synchronised steps included.
#include <QObject>
#include <mutex>

#include "HttpClient.h"
#include "MemTable.h"

namespace qv {

class TClt_DM1 : public QObject {
    Q_OBJECT
public:
    explicit TClt_DM1(QObject* owner = nullptr);
    ~TClt_DM1() override;

    HttpClient NetHttp_Base;

    HttpClient NHP_Treeview;
    MemTable FDM_Treeview;
    std::mutex Lock_Treeview;

    HttpClient NHP_GridCfg;
    MemTable FDM_GridCfg;
    std::mutex Lock_GridCfg;

    HttpClient NHP_LabelCfg;
    MemTable FDM_LabelCfg;
    std::mutex Lock_LabelCfg;

    HttpClient NHP_Print;
    MemTable FDM_Print1, FDM_Print2, FDM_Print3, FDM_Print4, FDM_Print5;
    std::mutex Lock_Print;

    HttpClient NHP_CalcStep;
    MemTable FDM_CalcStep;
    std::mutex Lock_CalcStep;

    HttpClient NHP_FixChargeitem;
    MemTable FDM_FixChargeitem;
    std::mutex Lock_FixChargeitem;

    HttpClient NHP_SmsTmplate1;
    MemTable FDM_SmsTmplate1;
    std::mutex Lock_SmsTmplate1;

    HttpClient NHP_SmsTmplate2;
    MemTable FDM_SmsTmplate2;
    std::mutex Lock_SmsTmplate2;

    HttpClient NHP_SendSms;
    std::mutex Lock_SendSms;
};

// Holds one shared pair's lock. On the main thread it keeps handling events
// while it waits, so a job that holds the lock can still run its synchronised
// steps and finish.
class SharedPairLock {
public:
    explicit SharedPairLock(std::mutex& m);
    ~SharedPairLock();
    SharedPairLock(const SharedPairLock&) = delete;
    SharedPairLock& operator=(const SharedPairLock&) = delete;

private:
    std::mutex& m_;
};

}  // namespace qv
