/*
 * Extracts the text of a binary Word document by running antiword on a temporary copy and
 * collecting its output. The size, the signature and the program's presence are checked before
 * anything is written to disk. A polling loop then gathers the output until the program ends or a
 * limit is passed, and complete output is turned into one paragraph per line. Each failure returns
 * early with a message in the result and no text.
 */
#include "client/platform/documents/DocText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "client/platform/documents/DocLimits.h"

namespace qv::doc {

namespace {
// Guards the two variables below, since the setting may be changed on one thread while a job
// thread asks for the program.
QMutex gProgramMutex;
// Kept apart from the name because an empty name is a setting of its own and must not fall back to
// the search path.
bool gProgramSet = false;
QString gProgram;
}  // namespace

QString DocTextProgram() {
    QMutexLocker lock(&gProgramMutex);
    if (gProgramSet) return gProgram;
    return QStandardPaths::findExecutable(QStringLiteral("antiword"));
}

void SetDocTextProgram(const QString& program) {
    QMutexLocker lock(&gProgramMutex);
    gProgramSet = true;
    gProgram = program;
}

QStringList DocTextArguments(const QString& copyPath) {
    // "-w 0": a paragraph on one line, so the view wraps it to its own width.
    return {QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), QStringLiteral("-w"), QStringLiteral("0"), copyPath};
}

DocRead ReadDocText(const QByteArray& bytes, const DocTextLimits& limits) {
    DocRead out;
    if (!WithinDocumentLimit(bytes)) {
        out.error = TooLargeText();
        return out;
    }
    // The OLE signature: anything else is not a Word document, whatever its name says.
    if (!bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
        out.error = NotThisTypeText();
        return out;
    }
    const QString program = DocTextProgram();
    if (program.isEmpty()) {
        out.error = QStringLiteral("本机未安装读取Word文档的程序antiword，不能浏览！");
        return out;
    }
    QTemporaryDir dir;  // private to this user, removed with everything in it
    if (!dir.isValid()) {
        out.error = QStringLiteral("不能创建临时文件夹，不能浏览！");
        return out;
    }
    const QString copy = dir.filePath(QStringLiteral("document.doc"));
    {
        // The block ends f's life here, which flushes and closes the copy before the program opens
        // it.
        QFile f(copy);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            out.error = QStringLiteral("不能写入临时文件，不能浏览！");
            return out;
        }
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());  // no personal settings of the program are read
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, DocTextArguments(copy), QIODevice::ReadOnly);
    if (!p.waitForStarted(5000)) {
        out.error = QStringLiteral("不能启动读取Word文档的程序，不能浏览！");
        return out;
    }
    QByteArray text;
    QDeadlineTimer deadline(limits.timeLimitMs);
    bool killed = false;
    while (true) {
        // The state is taken before the output is read. In the reverse order, text arriving
        // between the two steps would be lost when the loop ends.
        const bool finished = p.state() == QProcess::NotRunning;
        text += p.readAllStandardOutput();
        if (text.size() > limits.outputLimit) {
            killed = true;
            out.error = QStringLiteral("文档的文字过多，已停止读取！");
            break;
        }
        if (finished) break;
        if (deadline.hasExpired()) {
            killed = true;
            out.error = QStringLiteral("读取文档超时，已停止读取！");
            break;
        }
        // Waits in short slices so that both limits are checked regularly: with 20000 ms left it
        // waits up to 200 ms, with 50 left up to 50, and never less than 1.
        p.waitForReadyRead(static_cast<int>(std::min<qint64>(200, std::max<qint64>(1, deadline.remainingTime()))));
    }
    if (killed) {
        p.kill();
        // The program should have ended before the temporary folder with its input is removed.
        p.waitForFinished(5000);
        return out;  // a killed run shows nothing: its output may stop anywhere
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        out.error = NotThisTypeText();
        return out;
    }
    RichBuilder b;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Output ending in a line feed leaves an empty last piece: "a\nb\n" splits into "a", "b"
        // and "", which makes two paragraphs, not three.
        if (i == lines.size() - 1 && lines[i].isEmpty()) break;
        b.Append(lines[i], RunFormat{});
        b.EndParagraph();
    }
    out.text = b.Take();
    return out;
}

}  // namespace qv::doc
