#pragma once
// The session values that depend on the account set, read after every
// login: the settings rows of xt_accountset, the company profile, the
// text-message settings, and the defaults a new receipt starts with.
// Nothing here shows a message; every read that fails leaves its values and
// the load goes on.
#include <QString>
#include <functional>

#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"

namespace qv {

class MemTable;

// One settings row. Flags: a whole number, 0 off, any other on; a value
// that is not a whole number counts as off. The whole-number settings fall
// back to 2 (amtpoint), 0 (the lead days) and -1 (autoadd_enddays). Keys are
// compared exactly. False for a key the client takes nothing from.
bool ApplySetting(const QString& key, const QString& value);
// Every row from the first to the last ("cfgkey", "cfgvalues"), so that of
// two rows with one key the last one wins.
void ApplySettingsRows(const MemTable& rows);

// "reg_name", "reg_tel", "reg_adr" of the profile reply, read in the reply's
// member order up to the first missing one.
void ApplyCompanyProfile(const Json& result);

// The first row of the text-message settings. No row, or no table at all
// (a failed read): send type 0, template 0, texts empty. A number that
// does not read counts as 0.
void ApplySmsConfig(const MemTable& table);

// Settings rows, company profile and text-message settings, in this order.
// `onMain`, when given, runs each step that sets the session values (texts the main
// thread reads at any time): a job passes its synchronised step, so that no value
// changes under a reader; without it they are set on the calling thread.
void LoadUserInfo(HttpClient& settingsHttp, MemTable& settingsTable, HttpClient& smsHttp, MemTable& smsTable,
                  const std::function<void(const std::function<void()>&)>& onMain = {});

// The payment method, charge period, supervisor, accountant and cashier of new receipts.
void LoadReceiptDefaults(HttpClient& http, MemTable& table);

}  // namespace qv
