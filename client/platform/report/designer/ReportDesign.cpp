/*
 * Edits a report document in memory and keeps its undo history as whole copies of the document,
 * selection and revision number. An editing step tests its arguments first, then calls begin() to
 * store the current state, and only then changes doc_ and sel_. A refusal leaves through refuse()
 * before begin(), so neither the document nor the history has moved. undo() and redo() exchange
 * the current state with the top of a stack. sel_ holds indices into doc_, so the two have to
 * change together.
 */
#include "client/platform/report/designer/ReportDesign.h"

#include <algorithm>
#include <cmath>

#include "client/platform/report/BarcodeRender.h"
#include "client/platform/report/ObjectProperties.h"
#include "client/platform/report/PictureSource.h"

namespace qv::report {

namespace {
QString NamePrefix(ObjectKind kind) { return kind == ObjectKind::Text ? QStringLiteral("Memo") : ObjectKindTag(kind); }
}  // namespace

ReportDesign::ReportDesign(ReportDocument doc, QString printFolder)
    : doc_(std::move(doc)), printFolder_(std::move(printFolder)) {}

// Gives null for -1 (the page) and for an index past the end, which callers use as their test for
// a missing band. The pointer leads into doc_.bands, so do not keep it across inserting or erasing
// a band or an undo.
Band* ReportDesign::band(int index) {
    return index >= 0 && index < static_cast<int>(doc_.bands.size()) ? &doc_.bands[index] : nullptr;
}

ReportObject* ReportDesign::object(const DesignSelection& s) {
    Band* b = band(s.band);
    if (!b || s.object < 0 || s.object >= static_cast<int>(b->objects.size())) return nullptr;
    return &b->objects[s.object];
}

// Starts from the page and narrows down as far as the indices hold: a bad band index leaves the
// page selected, a bad object index in a good band leaves the band. In a band of 3 objects, object
// 3 selects the band itself.
void ReportDesign::select(int bandIndex, int objectIndex) {
    sel_ = {};
    Band* b = band(bandIndex);
    if (!b) return;
    sel_.band = bandIndex;
    if (objectIndex >= 0 && objectIndex < static_cast<int>(b->objects.size())) sel_.object = objectIndex;
}

const Band* ReportDesign::selectedBand() const { return const_cast<ReportDesign*>(this)->band(sel_.band); }
const ReportObject* ReportDesign::selectedObject() const { return const_cast<ReportDesign*>(this)->object(sel_); }

int ReportDesign::objectAt(int bandIndex, QPointF mm) const {
    const Band* b = const_cast<ReportDesign*>(this)->band(bandIndex);
    if (!b) return -1;
    // New objects are appended, so going from the back finds the latest one first where objects
    // overlap.
    for (int i = static_cast<int>(b->objects.size()) - 1; i >= 0; --i) {
        // Lines may have a negative size, and adjusted() would shrink such a rectangle instead of
        // growing it, hence normalized() first. A line at left 10 with width -5 is hit from 4.2 to
        // 10.8.
        const ReportObject& o = b->objects[i];
        // Lines have no area: a little room around them makes them clickable.
        QRectF r = QRectF(o.left, o.top, o.width, o.height).normalized().adjusted(-0.8, -0.8, 0.8, 0.8);
        if (r.contains(mm)) return i;
    }
    return -1;
}

// Call this after the last check and before the first change. The revision comes from a counter
// that undo does not turn back: save at 1, undo to 0, edit again, and the state is 2, so it counts
// as modified. A new step also drops what could be redone.
void ReportDesign::begin() {
    undo_.push_back({doc_, sel_, rev_});
    redo_.clear();
    rev_ = nextRev_++;
    error_.clear();
}

// Returns false so that a step can store its reason and leave in one statement.
bool ReportDesign::refuse(const QString& reason) {
    error_ = reason;
    return false;
}

// The current state goes to redo_ with its revision number, so a redo back to the saved state
// counts as unmodified.
bool ReportDesign::undo() {
    if (undo_.empty()) return false;
    redo_.push_back({doc_, sel_, rev_});
    Snapshot s = std::move(undo_.back());
    undo_.pop_back();
    doc_ = std::move(s.doc);
    sel_ = s.sel;
    rev_ = s.rev;
    return true;
}

// Stores the current state by hand, since begin() would clear the stack being read and give out a
// new revision.
bool ReportDesign::redo() {
    if (redo_.empty()) return false;
    undo_.push_back({doc_, sel_, rev_});
    Snapshot s = std::move(redo_.back());
    redo_.pop_back();
    doc_ = std::move(s.doc);
    sel_ = s.sel;
    rev_ = s.rev;
    return true;
}

// An ordinary undoable step: history and revision numbers run on, so the replaced design can be
// brought back.
bool ReportDesign::newDocument() {
    begin();
    doc_ = NewDesignDocument();
    sel_ = {};
    return true;
}

bool ReportDesign::addBand(BandType type) {
    // These four types may be added once per template; the other types can repeat.
    if ((type == BandType::ReportTitle || type == BandType::PageHeader || type == BandType::PageFooter ||
         type == BandType::ReportSummary) &&
        std::any_of(doc_.bands.begin(), doc_.bands.end(), [type](const Band& b) { return b.type == type; }))
        return refuse(QStringLiteral("模板中已有%1带").arg(BandCaption(type)));
    Band b;
    b.type = type;
    b.name = doc_.uniqueName(QLatin1String(BandTypeName(type)));
    b.height = 10;
    if (type == BandType::MasterData) b.dataSet = DataSetName(1);
    if (type == BandType::DetailData) b.dataSet = DataSetName(2);
    // The bands stay in the order of their types; a new one goes after the
    // last band of its own or an earlier type.
    size_t at = 0;
    // Compares the enumerators' numbers, so their order in BandType decides the layout. With types
    // 0, 3 and 5 present, a new 3 gives at = 2, between 3 and 5; with no type at or below the new
    // one, at stays 0.
    for (size_t i = 0; i < doc_.bands.size(); ++i)
        if (static_cast<int>(doc_.bands[i].type) <= static_cast<int>(type)) at = i + 1;
    begin();
    doc_.bands.insert(doc_.bands.begin() + static_cast<std::ptrdiff_t>(at), b);
    sel_ = {static_cast<int>(at), -1};
    return true;
}

bool ReportDesign::addObject(int bandIndex, ObjectKind kind, QPointF atMm) {
    if (!band(bandIndex)) return refuse(QStringLiteral("请先选择一个数据带"));
    ReportObject o = NewDesignObject(kind);
    o.name = doc_.uniqueName(NamePrefix(kind));
    // A point left of or above the band is pulled to its edge, so x = -3 becomes 0; the far sides
    // are not limited.
    o.left = std::max(0.0, atMm.x());
    o.top = std::max(0.0, atMm.y());
    if (kind == ObjectKind::Text || kind == ObjectKind::RichText) o.text = QString();
    begin();
    Band* b = band(bandIndex);
    b->objects.push_back(o);
    sel_ = {bandIndex, static_cast<int>(b->objects.size()) - 1};
    return true;
}

bool ReportDesign::dropField(int bandIndex, const QString& dataSet, const QString& field, QPointF atMm) {
    // An expression puts the field name in double quotes, as in [frxDBDataset1."billcode"], so a
    // name containing one would end it early.
    if (DataSetIndex(dataSet) == 0 || field.isEmpty() || field.contains(QLatin1Char('"')))
        return refuse(QStringLiteral("不是数据集的字段"));
    if (!band(bandIndex)) return refuse(QStringLiteral("字段须放到数据带中"));
    ReportObject o = NewDesignObject(ObjectKind::Text);
    o.name = doc_.uniqueName(QStringLiteral("Memo"));
    o.left = std::max(0.0, atMm.x());
    o.top = std::max(0.0, atMm.y());
    o.text = FieldExpression(dataSet, field);
    o.wordWrap = false;
    begin();
    Band* b = band(bandIndex);
    b->objects.push_back(o);
    sel_ = {bandIndex, static_cast<int>(b->objects.size()) - 1};
    return true;
}

bool ReportDesign::deleteSelected() {
    Band* b = band(sel_.band);
    if (!b) return refuse(QStringLiteral("没有选中的对象"));
    begin();
    // The object index is used unchecked here: select() and the steps keep it in range, and undo
    // restores it with the document it belongs to.
    if (sel_.object >= 0) {
        b->objects.erase(b->objects.begin() + sel_.object);
        sel_.object = -1;
    } else {
        doc_.bands.erase(doc_.bands.begin() + sel_.band);
        sel_ = {};
    }
    return true;
}

bool ReportDesign::setSelectedGeometry(const QRectF& mm) {
    ReportObject* o = object(sel_);
    if (!o) return refuse(QStringLiteral("没有选中的对象"));
    // A negative width or height lets a line run leftwards or upwards; other kinds are refused
    // one.
    if (o->kind != ObjectKind::Line && (mm.width() < 0 || mm.height() < 0))
        return refuse(QStringLiteral("宽度和高度不能小于 0"));
    if (mm.left() < -1000 || mm.top() < -1000 || mm.left() > 10000 || mm.top() > 10000 ||
        std::abs(mm.width()) > 10000 || std::abs(mm.height()) > 10000)
        return refuse(QStringLiteral("位置或大小超出范围"));
    // Leaving an object where it was succeeds without an undo step.
    if (QRectF(o->left, o->top, o->width, o->height) == mm) return true;
    begin();
    o = object(sel_);
    o->left = mm.left();
    o->top = mm.top();
    o->width = mm.width();
    o->height = mm.height();
    return true;
}

// Unlike adding, moving may go above or left of the band: from left 5 by -8 gives -3, which is
// within the limits.
bool ReportDesign::moveSelected(double dx, double dy) {
    const ReportObject* o = selectedObject();
    if (!o) return refuse(QStringLiteral("没有选中的对象"));
    return setSelectedGeometry(QRectF(o->left + dx, o->top + dy, o->width, o->height));
}

// Width 10 changed by -12 gives -2, accepted for a line and refused for other kinds.
bool ReportDesign::resizeSelected(double dw, double dh) {
    const ReportObject* o = selectedObject();
    if (!o) return refuse(QStringLiteral("没有选中的对象"));
    return setSelectedGeometry(QRectF(o->left, o->top, o->width + dw, o->height + dh));
}

bool ReportDesign::copySelected() {
    const ReportObject* o = selectedObject();
    if (!o) return refuse(QStringLiteral("没有选中的对象"));
    // A copy of its own, so later edits to the original do not reach it. It is not part of a
    // Snapshot, so undo leaves it alone.
    clipboard_ = *o;
    clipboardBand_ = sel_.band;
    return true;
}

bool ReportDesign::paste(int bandIndex) {
    if (!clipboard_) return refuse(QStringLiteral("没有复制的对象"));
    if (bandIndex < 0) bandIndex = sel_.band >= 0 ? sel_.band : clipboardBand_;
    if (!band(bandIndex)) return refuse(QStringLiteral("请先选择一个数据带"));
    ReportObject o = *clipboard_;
    o.name = doc_.uniqueName(NamePrefix(o.kind));
    // Shifts the local copy, not the clipboard, so pasting an object from left 5 twice puts both
    // copies at 7.
    o.left += 2;
    o.top += 2;
    begin();
    Band* b = band(bandIndex);
    b->objects.push_back(o);
    sel_ = {bandIndex, static_cast<int>(b->objects.size()) - 1};
    return true;
}

// The object is tried before the band because sel_.band is also set while an object is selected.
bool ReportDesign::property(const QString& name, QString& value) const {
    if (const ReportObject* o = selectedObject()) return GetObjectProperty(*o, name, value);
    if (const Band* b = selectedBand()) return GetBandProperty(*b, name, value);
    return GetPageProperty(doc_.page, name, value);
}

namespace {

bool IsName(const QString& name, const char* what) { return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0; }

QString CaptionOf(const std::vector<PropertyInfo>& list, const QString& name) {
    for (const auto& p : list)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.caption;
    return name;
}

}  // namespace

// Tests made ahead of SetObjectProperty(). Text that is no number passes the numeric ones; whether
// it is valid is left to that call.
bool ReportDesign::checkObjectValue(const ReportObject& o, const QString& name, const QString& value) {
    const QString caption = CaptionOf(ObjectPropertyList(o.kind), name);
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    if ((IsName(name, "width") || IsName(name, "height")) && o.kind != ObjectKind::Line && ok && d < 0)
        return refuse(QStringLiteral("%1不能小于 0").arg(caption));
    if (IsName(name, "fontSize") && ok && d <= 0) return refuse(QStringLiteral("字号必须大于 0"));
    if (IsName(name, "barType") &&
        !BarcodeTypeNames().contains(value.trimmed(), Qt::CaseInsensitive))
        return refuse(QStringLiteral("不支持的条码类型“%1”").arg(value.trimmed()));
    if (IsName(name, "file") && !value.trimmed().isEmpty() && !IsPlainFileName(value.trimmed()))
        return refuse(QStringLiteral("图片文件只能是打印文件夹中的文件名"));
    return true;
}

// Changes a copy and puts it in place after the checks, so a refused value leaves the document as
// it was. Setting the present value again succeeds without an undo step.
bool ReportDesign::setProperty(const QString& name, const QString& value) {
    QString old;
    if (!property(name, old)) return refuse(QStringLiteral("没有属性“%1”").arg(name));
    if (old == value) return true;
    if (IsName(name, "name")) {
        const QString n = value.trimmed();
        if (n.isEmpty()) return refuse(QStringLiteral("名称不能为空"));
        const bool taken = (doc_.findObject(n) && doc_.findObject(n) != selectedObject()) ||
                           (doc_.findBand(n) && doc_.findBand(n) != selectedBand());
        // A change of case alone, such as Memo1 to memo1, is let through although the name is
        // found.
        if (taken && n.compare(old, Qt::CaseInsensitive) != 0) return refuse(QStringLiteral("名称“%1”已被使用").arg(n));
    }
    if (const ReportObject* o = selectedObject()) {
        if (!checkObjectValue(*o, name, value)) return false;
        ReportObject copy = *o;
        if (SetObjectProperty(copy, name, value) != SetResult::Ok)
            return refuse(QStringLiteral("“%1”的值“%2”无效").arg(CaptionOf(ObjectPropertyList(o->kind), name), value));
        // loadPicture() prefers embedded bytes, so the old ones must go or the new file would not
        // be read.
        if (IsName(name, "file")) {
            copy.pictureData.clear();
            loadPicture(copy);
        }
        begin();
        *object(sel_) = std::move(copy);
        return true;
    }
    if (const Band* b = selectedBand()) {
        Band copy = *b;
        if (IsName(name, "dataset") && !value.trimmed().isEmpty() && DataSetIndex(value.trimmed()) == 0)
            return refuse(QStringLiteral("数据集只能是 frxDBDataset1 到 frxDBDataset5"));
        if (SetBandProperty(copy, name, value) != SetResult::Ok)
            return refuse(QStringLiteral("“%1”的值“%2”无效").arg(CaptionOf(BandPropertyList(b->type), name), value));
        begin();
        *band(sel_.band) = std::move(copy);
        return true;
    }
    // Page values go on to setPage(), which checks size and margins together and records the undo
    // step.
    PageSettings p = doc_.page;
    if (SetPageProperty(p, name, value) != SetResult::Ok)
        return refuse(QStringLiteral("“%1”的值“%2”无效").arg(CaptionOf(PagePropertyList(), name), value));
    return setPage(p);
}

bool ReportDesign::setPage(const PageSettings& p) {
    if (p.width < 10 || p.height < 10 || p.width > 5000 || p.height > 5000)
        return refuse(QStringLiteral("纸张宽度和高度须在 10 到 5000 毫米之间"));
    if (p.marginLeft < 0 || p.marginTop < 0 || p.marginRight < 0 || p.marginBottom < 0)
        return refuse(QStringLiteral("页边距不能小于 0"));
    // Some paper must remain between the margins: on a width of 210, margins of 100 and 110 are
    // refused, 100 and 109 accepted.
    if (p.marginLeft + p.marginRight >= p.width || p.marginTop + p.marginBottom >= p.height)
        return refuse(QStringLiteral("页边距超出了纸张"));
    if (p == doc_.page) return true;
    begin();
    doc_.page = p;
    return true;
}

// Embedded bytes come first, the named file second. A failure does not stop the step: the error
// text is dropped, and the old image has already been cleared.
void ReportDesign::loadPicture(ReportObject& o) {
    o.image = QImage();
    QByteArray bytes = o.pictureData;
    QString error;
    if (bytes.isEmpty() && !o.pictureName.isEmpty() && !printFolder_.isEmpty())
        ReadPrintFolderFile(printFolder_, o.pictureName, bytes, error);
    if (!bytes.isEmpty()) o.image = DecodePicture(bytes, error);
}

bool ReportDesign::embedPicture(const QByteArray& bytes) {
    const ReportObject* o = selectedObject();
    if (!o || o->kind != ObjectKind::Picture) return refuse(QStringLiteral("请先选中一个图片对象"));
    if (bytes.size() > kMaxPictureBytes) return refuse(QStringLiteral("图片文件太大"));
    QString error;
    // Decoded before begin(), so bytes that are no picture leave no undo step.
    QImage image = DecodePicture(bytes, error);
    if (image.isNull()) return refuse(error.isEmpty() ? QStringLiteral("不是可用的图片") : error);
    begin();
    ReportObject* t = object(sel_);
    t->pictureData = bytes;
    // Without the name, the embedded bytes are the one source of the picture.
    t->pictureName.clear();
    t->image = image;
    return true;
}

}  // namespace qv::report
