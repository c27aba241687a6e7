// Not a test: 图文管理 opening an owner with 1000 pictures against the real server (one
// "AA_GetFile/" of the "l_" picture per row, one after another), timed from showing the window
// to every thumbnail appended and the view painted again. Beside it, in the same run:
//   - the same requests sent by a plain client of the request layer, each reply's picture
//     decoded and scaled to a thumbnail with QImageReader (the strongest fair anchor: the same
//     network and picture work without the window), and
//   - the decoding and scaling of the same pictures alone, from memory.
// The manager holds its painting while a load appends, so its first thumbnail becomes visible
// when the load ends; the time until the first one is in the view's model is printed too.
// Nothing is asserted.
//
//   build/bin/bench_picfile_manager [--pictures 1000] [--runs 3]
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/AttachmentRequests.h"
#include "client/import/attachments/Clt_PicFile1.h"
#include "client/import/attachments/ThumbnailDelegate.h"
#include "common/Base64.h"
#include "common/protocol/Methods.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;

namespace {

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Handles events until done() holds; false after 10 minutes.
bool Until(const QElapsedTimer& t, const std::function<bool()>& done) {
    while (!done()) {
        if (t.elapsed() > 600000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// A picture's thumbnail as a plain program makes it: decoded, then fitted into the cell.
QImage Thumbnail(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.width() > kThumbCell || image.height() > kThumbCell)
        image = image.scaled(kThumbCell, kThumbCell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    int pictures = 1000, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--pictures")) pictures = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    HttpClient::GlobalInit();
    QApplication app(argc, argv);
    InitGlobalTexts();
    gExeDir = QStringLiteral(QV_BIN_DIR);

    auto server = std::make_unique<test::RealServer>();
    if (!server->loginAdmin().isEmpty()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    const int house = static_cast<int>(
        server->insert("INSERT INTO aa_house(name, tablecode, useflag, departmentid) VALUES('测速业主', 'PB-1', 0, 1)"));

    // Photos of 1600 × 1200, a few different ones, each upload under a stored name of its own.
    std::vector<QString> photos;
    for (uint32_t p = 1; p <= 8; ++p)
        photos.push_back(QString::fromStdString(Base64EncodeLines(test::MakeJpeg(1600, 1200, p, 85))));
    std::vector<QString> stored;
    {
        HttpClient http;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < pictures; ++i) {
            Attachment a;
            a.referbilltype = 0;
            a.refermasterid = a.referdetailid = house;
            a.username = QStringLiteral("照片%1.jpg").arg(i + 1);
            a.filename = NewGuidString() + QStringLiteral(".jpg");
            a.filetype = QStringLiteral(".jpg");
            a.showflag = 1;
            a.defaultflag = i == 0;
            a.filesize = QStringLiteral("300K");
            const auto reply = PostRequest(http, MethodPath(method::kPostFile),
                                           PostFileAddBody(a, {0, house, house}, photos[static_cast<size_t>(i) % photos.size()],
                                                           QDateTime::currentDateTime()));
            if (!reply || !ResultText(*reply, "msg").value_or(QStringLiteral("?")).isEmpty()) {
                std::fprintf(stderr, "upload %d refused\n", i + 1);
                return 1;
            }
            stored.push_back(a.filename);
        }
        std::printf("%d pictures of 1600x1200 uploaded in %.1f s\n", pictures, Ms(t) / 1000);
    }

    std::vector<double> allMs, firstMs, lastMs, paintMs, bareMs, decodeMs;
    int shown = 0;
    std::vector<QByteArray> fetched;
    for (int run = 0; run < runs; ++run) {
        // The manager, from show to every thumbnail appended and painted.
        {
            TFrm_Clt_PicFile1 w;
            w.ReferKind = 0;
            w.ReferMasterId = w.ReferDetailId = house;
            QElapsedTimer t;
            t.start();
            w.show();
            double first = -1, last = -1;
            const bool ended = Until(t, [&] {
                if (first < 0 && w.Thumbs.rowCount() > 0) first = Ms(t);
                if (last < 0 && w.Thumbs.rowCount() >= pictures) last = Ms(t);
                return w.FDM_Master1.isOpen() && RunningJobCount(&w) == 0 && w.isEnabled() &&
                       w.ImageEnMView1->updatesEnabled();
            });
            if (!ended) {
                std::fprintf(stderr, "the manager did not end its load\n");
                return 1;
            }
            QElapsedTimer p;
            p.start();
            w.ImageEnMView1->viewport()->repaint();
            paintMs.push_back(Ms(p));
            allMs.push_back(Ms(t));
            firstMs.push_back(first);
            lastMs.push_back(last);
            shown = w.ThumbCount;
            w.close();
        }
        // The plain client: the same requests, each picture made a thumbnail.
        {
            HttpClient http;
            fetched.clear();
            QElapsedTimer t;
            t.start();
            int made = 0;
            for (const QString& name : stored) {
                const auto reply = PostRequest(http, MethodPath(method::kGetFile), GetAttachmentBody(QStringLiteral("l_") + name));
                const auto bytes = ReadFetchedFile(reply);
                if (!bytes) continue;
                fetched.push_back(QByteArray::fromStdString(*bytes));
                made += Thumbnail(fetched.back()).isNull() ? 0 : 1;
            }
            bareMs.push_back(Ms(t));
            if (made != pictures) std::printf("  the plain client made %d thumbnails\n", made);
        }
        // The pictures alone.
        {
            QElapsedTimer t;
            t.start();
            for (const QByteArray& b : fetched) Thumbnail(b);
            decodeMs.push_back(Ms(t));
        }
    }

    const double all = Median(allMs), bare = Median(bareMs), decode = Median(decodeMs);
    size_t bytes = 0;
    for (const QByteArray& b : fetched) bytes += static_cast<size_t>(b.size());
    std::printf("图文管理 over %d pictures (%d thumbnails shown, small pictures of %.1f KB on average), median of %d:\n",
                pictures, shown, fetched.empty() ? 0.0 : bytes / 1024.0 / fetched.size(), runs);
    std::printf("  manager, show to all thumbnails painted: %9.1f ms  %8.1f thumbnails/s\n", all, pictures * 1000 / all);
    std::printf("    first thumbnail in the model:          %9.1f ms (painted with the rest at the end)\n",
                Median(firstMs));
    std::printf("    last thumbnail in the model:           %9.1f ms\n", Median(lastMs));
    std::printf("    the repaint after the load:            %9.1f ms\n", Median(paintMs));
    std::printf("  plain client, requests + thumbnails:     %9.1f ms  %8.1f thumbnails/s  anchor\n", bare,
                pictures * 1000 / bare);
    std::printf("  thumbnails alone (decode + scale):       %9.1f ms  %8.1f thumbnails/s\n", decode,
                pictures * 1000 / decode);
    std::printf("  ratio manager / plain client:            %9.3f\n", bare / all);
    std::printf("  ratio manager / thumbnails alone:        %9.3f\n", decode / all);
    server.reset();
    return 0;
}
