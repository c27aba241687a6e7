// libFuzzer entry of one reader, chosen by QV_FUZZ_RTF, QV_FUZZ_DOCX or QV_FUZZ_HTML.
#include <cstdint>
#include <cstdlib>

#include "tests/client/platform/documents/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
#if defined(QV_FUZZ_RTF)
    if (!qvtest::RtfReadHolds(in)) std::abort();
#elif defined(QV_FUZZ_DOCX)
    if (!qvtest::DocxReadHolds(in) || !qvtest::DocxXmlReadHolds(in)) std::abort();
#else
    if (!qvtest::HtmlCharsetHolds(in)) std::abort();
#endif
    return 0;
}
