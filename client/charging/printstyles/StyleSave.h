#pragma once
// The saves of the style editor, on the local catalogue only: a new style is
// numbered, its template copied from the type's sample (or an imported file)
// and then its row added; an edit writes the name, default mark, title and
// description and nothing else. The result is the message to show, empty when
// the save was done.
#include <QString>

#include "client/platform/localdb/PrintCfg.h"

namespace qv {

struct StyleInput {
    QString stylename;
    QString mydefineName;
    QString remark;
    bool defaultStyle = false;
};

enum class StyleSaveFocus { None, Name };

struct StyleSaveOutcome {
    QString message;  // empty: saved
    StyleSaveFocus focus = StyleSaveFocus::None;
    bool ok() const { return message.isEmpty(); }
};

// New style of flag1/flag2 from sourceFile (empty: the type's sample); on
// success `saved` is the new row with its RecID.
StyleSaveOutcome SaveNewStyle(LocalDbConnection& conn, int flag1, int flag2, const QString& sourceFile,
                              const StyleInput& in, PrintCfgRow* saved);
// The row as it is in the caller's list; on success it holds the new values.
StyleSaveOutcome SaveEditedStyle(LocalDbConnection& conn, PrintCfgRow& row, const StyleInput& in);

}  // namespace qv
