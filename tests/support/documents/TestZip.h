#pragma once
// Zip archives the document tests build themselves: stored or deflated entries, and the
// hostile shapes (entries sharing their bytes, a directory that lies).
#include <QByteArray>
#include <QString>
#include <vector>

namespace qvtest {

struct TestZipEntry {
    QString name;
    QByteArray data;
    bool deflate = true;
};

// A well-formed archive of the entries in order.
QByteArray BuildZip(const std::vector<TestZipEntry>& entries);
// An archive whose directory lists `names`, every one of them pointing at the bytes of the
// first entry (one compressed stream read again and again).
QByteArray BuildOverlappingZip(const TestZipEntry& first, const std::vector<QString>& names);
// Raw deflate of the bytes (level 9).
QByteArray RawDeflate(const QByteArray& data);

// A minimal word-processing document: "[Content_Types].xml" and "word/document.xml" with the
// given body (the content of <w:body>).
QByteArray BuildDocx(const QByteArray& bodyXml, const QByteArray& prolog = {});

}  // namespace qvtest
