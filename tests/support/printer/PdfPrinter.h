#pragma once
// A print system of the test's own: cupsd on a socket in a temporary folder,
// with a CUPS-PDF queue as its default printer, so that a print goes through
// the same printer code as at a desk and arrives as a PDF file. The process's
// CUPS_SERVER points at it; set it up before anything in the process asks for
// printers. Programs that use one run one after the other (a lock file), since
// CUPS-PDF puts every job of the user into one folder.
#include <sys/types.h>

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace qv::test {

class TempRoot;

class PdfPrinter {
public:
    PdfPrinter();
    ~PdfPrinter();
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;

    // Empty on success, else why the print system could not be started.
    QString start(const QString& queue = QStringLiteral("QvPdf"));
    const QString& queue() const { return queue_; }

    // lpadmin with these arguments against this print system; its output on failure.
    QString admin(const QStringList& args);
    // No default printer any more (the queue stays).
    QString clearDefault();

    // The PDF files of jobs finished since the last call, waiting up to timeoutMs for
    // `count` of them; each is removed from the output folder once read (returned as
    // copies in the test's folder).
    QStringList takeJobs(int count, int timeoutMs = 60000);
    // Jobs still waiting or printing.
    int pendingJobs();

private:
    QString run(const QString& program, const QStringList& args, QString* out = nullptr);

    std::unique_ptr<TempRoot> root_;
    QString dir_, queue_, outDir_;
    QMap<QString, QDateTime> seen_;  // the output folder's files before (name, time written)
    int taken_ = 0;
    pid_t pid_ = 0;
    int lockFd_ = -1;
};

// pdfinfo's page count of a PDF file, -1 when it cannot be read.
int PdfPageCount(const QString& pdf);

}  // namespace qv::test
