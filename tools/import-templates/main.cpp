// Writes the three import templates of the import wizard into the folder given
// (the program folder's "Template"), from the wizard's own captions.
#include <QDir>
#include <cstdio>

#include "client/import/logic/ImportKinds.h"
#include "client/platform/spreadsheet/XlsWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv-import-templates <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    for (int kind : {qv::import::kOwnersKind, qv::import::kChargeItemsKind, qv::import::kReceiptsKind}) {
        const QString path = folder + QStringLiteral("/") + qv::import::FindKind(kind)->templateFile;
        const qv::Status s = qv::sheet::WriteXls(qv::import::BuildImportTemplate(kind), path.toStdString());
        if (!s) {
            std::fprintf(stderr, "%s: %s\n", path.toLocal8Bit().constData(), s.message().c_str());
            return 1;
        }
    }
    return 0;
}
