#pragma once
// Our own writer: no Debian library writes this container (freexl only reads cells).
// The Compound File Binary container (version 3, 512-byte sectors) that holds
// the streams of an Excel 97-2003 workbook. Only writing, only streams in the
// root storage, and every stream stored in regular sectors: a stream shorter
// than the 4096-byte cut-off is padded with zeros to it (no mini stream);
// a workbook reader stops at the records' own EOF.
#include <string>
#include <vector>

#include "common/Status.h"

namespace qv::sheet {

struct CfbStream {
    std::string name;  // UTF-8, at most 31 UTF-16 units
    std::string data;
};

// The bytes of the container file, or an error for a bad stream name.
Status BuildCompoundFile(std::vector<CfbStream> streams, std::string& out);

}  // namespace qv::sheet
