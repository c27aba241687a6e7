/*
 * Makes the names of backup files, takes such names apart again, and judges whether a name sent by
 * a client can serve as a file name. BackupFileName and BackupAccountOf share one format, so a
 * change to the stamp, the separators or the extension has to be made in both. The work is on text
 * alone: no disk is read, and nothing is kept between calls.
 */
#include "server/methods/FileNames.h"

#include <cstdio>

#include "common/TextForms.h"

namespace qv::server {

namespace {
// Empty text does not count as digits, which is what refuses a name with a bare "_" at its end,
// such as "1_20210626140309_.bak".
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}
}  // namespace

bool IsWindowsDeviceName(std::string_view name) {
    // Windows takes the part before the first dot, without trailing blanks, as the device.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string upper;
    for (char ch : stem) upper += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == device) return true;
    if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' && upper[3] <= '9')
        return true;
    // COM¹ … LPT³: the superscript digits count as well.
    for (std::string_view sup : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
        if (upper.size() == 5 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper.substr(3) == sup)
            return true;
    return false;
}

std::string BackupFileName(int64_t accountId, const DateTime& when, int n) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", when.year(), when.month(), when.day(), when.hour(),
                  when.minute(), when.second());
    std::string name = std::to_string(accountId) + "_" + stamp;
    if (n > 1) name += "_" + std::to_string(n);
    return name + ".bak";
}

// Traced on "backup/1_20210626140309_2.bak": folder and extension come off, the first "_" ends
// account "1", the second parts the stamp from copy "2", and the answer is 1.
std::optional<int64_t> BackupAccountOf(std::string_view name) {
    for (std::string_view folder : {"backup/", "backup\\"})
        if (name.substr(0, folder.size()) == folder) {
            name.remove_prefix(folder.size());
            // Only one folder prefix comes off; a second one stays in the account part and fails
            // the digit test there.
            break;
        }
    constexpr std::string_view ext = ".bak";
    if (name.size() <= ext.size() || name.substr(name.size() - ext.size()) != ext) return std::nullopt;
    name.remove_suffix(ext.size());
    const size_t first = name.find('_');
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view account = name.substr(0, first), rest = name.substr(first + 1);
    std::string_view stamp = rest, copy;
    if (size_t second = rest.find('_'); second != std::string_view::npos) {
        stamp = rest.substr(0, second);
        copy = rest.substr(second + 1);
        if (!AllDigits(copy) || copy.size() > 4) return std::nullopt;
    }
    if (!AllDigits(account) || account.size() > 12 || stamp.size() != 14 || !AllDigits(stamp)) return std::nullopt;
    return ParseInt(account);
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    if (name.find("..") != std::string_view::npos) return false;
    // The bytes are read as unsigned: as signed char, the UTF-8 bytes of a Chinese name would be
    // negative, fall below 0x20 and be refused.
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(ch)) != std::string_view::npos)
            return false;
    return !IsWindowsDeviceName(name);
}

}  // namespace qv::server
