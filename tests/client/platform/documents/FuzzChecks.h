#pragma once
// What every reader must hold for any input, shared by the ordinary fuzz tests and the
// libFuzzer targets: it returns, and either reads the input or says in Chinese why it stopped.
#include <QByteArray>

namespace qvtest {

bool RtfReadHolds(const QByteArray& input);
bool DocxReadHolds(const QByteArray& input);
bool DocxXmlReadHolds(const QByteArray& input);
bool HtmlCharsetHolds(const QByteArray& input);

}  // namespace qvtest
