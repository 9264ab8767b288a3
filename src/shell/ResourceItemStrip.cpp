/*
 * A scroll area that paints one row per resource item, each a thumbnail above a two-line caption
 * in the look of a fancy glyph button, and that chooses a row on a click or a key. The row height
 * is the tallest thumbnail among the first FMeasuredRows items plus the caption. Thumbnails are
 * drawn on demand while painting, either at once or as a job on the picture workers, and kept in a
 * map with a use order. Each paint raises FSeen; afterwards, pending jobs of rows out of sight are
 * cancelled, and the oldest entries beyond KeptThumbnails are dropped. An item is subscribed to
 * while it has an entry, and a change marks that entry stale so the next paint draws it again.
 */
#include "ResourceItemStrip.h"

#include "koAtelierFrameButtons.h"
#include "koFancyGlyphButton.h"
#include "model/PictureBudget.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PictureWorkers.h"
#include "PlainText.h"

#include <QFutureWatcher>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <list>

namespace {
// The rows keep the margins of the pane's former button column.
constexpr int Margin = 2;
// The caption's two lines under the glyph, as on a picture button.
constexpr int CaptionHeight = 36;
// Thumbnails kept besides those in sight; the oldest seen go first.
constexpr int KeptThumbnails = 256;
// The line between rows carries its own margins above and below.
constexpr int DividerMargin = 4;
// 4 + 1 + 4 = 9 pixels between two rows, with the one-pixel line in the middle.
constexpr int DividerHeight = 2 * DividerMargin + 1;

// A button of the look the rows share; it only lends its colours.
class TStripLook : public TCustomFancyGlyphButton {
public:
    // Hidden: it only supplies ChooseColors and keeps the active and outline state the rows paint
    // with.
    explicit TStripLook(QWidget* Owner) : TCustomFancyGlyphButton(Owner) { hide(); }

protected:
    void UpdateGlyph(QImage&, QString&, QString&) override {}
};
} // namespace

// One cached thumbnail, shared through shared_ptr so a local copy keeps it alive while it is
// erased from the map.
struct TResourceItemStrip::TThumbnail {
    QSize ImageSize;   // the picture's own size; empty for an item that shows no picture
    QSize Size;        // the thumbnail's size; empty for an item that shows no picture
    QImage Image;      // null until drawn
    // The worker's lambda and the finished handler share this flag; when a result's flag differs
    // from the entry's, that result is stale.
    std::shared_ptr<std::atomic<bool>> Cancel; // set while a worker draws it
    TPictureCharge Charge;
    // The entry's place in FThumbnailOrder, whose front is the one used longest ago.
    std::list<TCustomResourceItem*>::iterator Order;
    // The FSeen of the last paint that looked the entry up.
    unsigned Seen = 0;
    bool Stale = false; // the item changed: drawn again when next in sight
};

TResourceItemStrip::TResourceItemStrip(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tracking gives move events without a button held, so the hot row follows the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    FLook = new TStripLook(this);
}

TResourceItemStrip::~TResourceItemStrip() { DropThumbnails(); }

void TResourceItemStrip::SetItems(std::vector<TCustomResourceItem*> Items)
{
    // Every old item is unsubscribed before the list is replaced. FGlyphHeight -1 makes the next
    // use measure again.
    DropThumbnails();
    FItems = std::move(Items);
    FCurrentRow = FHotRow = FPressedRow = -1;
    FGlyphHeight = -1;
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void TResourceItemStrip::Insert(int Row, TCustomResourceItem* Item)
{
    ATELIER_ASSERT(Row >= 0 && Row <= Count());
    FItems.insert(FItems.begin() + Row, Item);
    // The current row keeps its item: with the current row at 3, an insertion at 3 moves it to 4.
    // The height is measured again only when the strip was empty before.
    if (FCurrentRow >= Row) ++FCurrentRow;
    if (Count() == 1) FGlyphHeight = -1;
    FHotRow = FPressedRow = -1;
    UpdateScrollBars();
    viewport()->update();
}

void TResourceItemStrip::Remove(int Row)
{
    ATELIER_ASSERT(Row >= 0 && Row < Count());
    // The thumbnail is dropped while the item pointer is still at hand, which also unsubscribes
    // from it.
    DropThumbnail(FItems[size_t(Row)]);
    FItems.erase(FItems.begin() + Row);
    if (FCurrentRow == Row)
        FCurrentRow = -1;
    else if (FCurrentRow > Row)
        --FCurrentRow;
    FHotRow = FPressedRow = -1;
    UpdateScrollBars();
    viewport()->update();
}

void TResourceItemStrip::Move(int From, int To)
{
    ATELIER_ASSERT(From >= 0 && From < Count() && To >= 0 && To < Count());
    if (From == To) return;
    // The item at From lands at To and the ones between shift toward From: on [a,b,c,d], 1 to 3
    // gives [a,c,d,b] and 3 to 1 gives [a,d,b,c].
    if (From < To)
        std::rotate(FItems.begin() + From, FItems.begin() + From + 1, FItems.begin() + To + 1);
    else
        std::rotate(FItems.begin() + To, FItems.begin() + From, FItems.begin() + From + 1);
    // The current row follows its item; for example, with 1 to 3 a current row of 2 becomes 1.
    if (FCurrentRow == From)
        FCurrentRow = To;
    else if (From < To && FCurrentRow > From && FCurrentRow <= To)
        --FCurrentRow;
    else if (To < From && FCurrentRow >= To && FCurrentRow < From)
        ++FCurrentRow;
    viewport()->update();
}

int TResourceItemStrip::RowOfItem(const TCustomResourceItem* Item) const
{
    if (!Item) return -1;
    // The current row is asked for most.
    if (FCurrentRow >= 0 && FItems[size_t(FCurrentRow)] == Item) return FCurrentRow;
    // Searches from the end; an item not in the strip gives -1.
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)] == Item) return i;
    return -1;
}

void TResourceItemStrip::ItemChanged(const TCustomResourceItem* Item)
{
    // The caption is read from the item as the row is painted: painting it again shows the change.
    if (const int row = RowOfItem(Item); row >= 0) viewport()->update(RowRect(row));
}

void TResourceItemStrip::SetCurrentRow(int Row)
{
    // An out-of-range Row means no current row.
    if (Row < -1 || Row >= Count()) Row = -1;
    if (Row == FCurrentRow) return;
    FCurrentRow = Row;
    viewport()->update();
}

int TResourceItemStrip::GlyphHeight() const
{
    // -1 means not yet measured. 0 means none of the measured items shows a picture (or every one
    // of them failed), so rows carry their caption only.
    if (FGlyphHeight < 0) {
        FGlyphHeight = 0;
        const int measured = std::min(Count(), FMeasuredRows);
        for (int row = 0; row < measured; ++row) try {
                FGlyphHeight = std::max(FGlyphHeight, RequestResourceThumbnail(FItems[size_t(row)]).Size.height());
            } catch (...) {
                // An item whose view fails shows its caption only.
            }
    }
    return FGlyphHeight;
}

int TResourceItemStrip::RowHeight() const
{
    const int glyph = GlyphHeight();
    // A glyph of 48 gives a row of 84, and a pitch of 93 with dividers.
    return glyph > 0 ? glyph + CaptionHeight : CaptionHeight;
}

int TResourceItemStrip::RowPitch() const { return RowHeight() + (FDividers ? DividerHeight : 0); }

void TResourceItemStrip::SetActive(bool Value)
{
    if (Value == FActive) return;
    FActive = Value;
    viewport()->update();
}

void TResourceItemStrip::SetMeasuredRows(int Rows)
{
    // At least one row is always measured; a change measures again.
    FMeasuredRows = std::max(1, Rows);
    FGlyphHeight = -1;
    UpdateScrollBars();
    viewport()->update();
}

void TResourceItemStrip::SetDividers(bool Value)
{
    FDividers = Value;
    UpdateScrollBars();
    viewport()->update();
}

void TResourceItemStrip::SetOutlineColor(const QColor& Value) { FLook->SetOutlineColor(Value); }

QRect TResourceItemStrip::RowRect(int Row) const
{
    // With a pitch of 93 and the bar at 100, row 2 starts at 2 + 186 - 100 = 88.
    const int top = Margin + Row * RowPitch() - verticalScrollBar()->value();
    return QRect(Margin, top, std::max(0, viewport()->width() - 2 * Margin), RowHeight());
}

int TResourceItemStrip::RowAt(QPoint Point) const
{
    if (Point.x() < Margin || Point.x() >= viewport()->width() - Margin) return -1;
    // A point at y 10 with the bar at 100 gives 108: row 1 with remainder 15, which is under a
    // height of 84, so row 1. A remainder of 84 to 92 falls on the divider.
    const int y = Point.y() + verticalScrollBar()->value() - Margin;
    if (y < 0) return -1;
    const int row = y / RowPitch();
    // The line between two rows belongs to neither.
    if (y % RowPitch() >= RowHeight()) return -1;
    return row < Count() ? row : -1;
}

int TResourceItemStrip::FirstVisibleRow() const
{
    // This rounds down, so a row partly scrolled off the top is still painted: at 100, (100 - 2) /
    // 93 gives row 1, whose top is at -5.
    return std::clamp((verticalScrollBar()->value() - Margin) / RowPitch(), 0, std::max(0, Count() - 1));
}

int TResourceItemStrip::LastVisibleRow() const
{
    const int bottom = verticalScrollBar()->value() + viewport()->height() - Margin;
    // This can name a row just below the bottom edge; it is clamped to the last row.
    return std::clamp(bottom / RowPitch(), 0, Count() - 1);
}

void TResourceItemStrip::ScrollToRow(int Row)
{
    // Hidden, the rows are not measured (that draws a thumbnail): showing brings the current one into sight.
    if (Row < 0 || Row >= Count() || !isVisible()) return;
    const QRect rect = RowRect(Row);
    QScrollBar* bar = verticalScrollBar();
    // A row above the viewport is scrolled so that its top sits at Margin; a row below it is
    // scrolled so that its bottom sits Margin above the viewport's bottom.
    if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top() - Margin);
    else if (rect.bottom() >= viewport()->height())
        bar->setValue(bar->value() + rect.bottom() + 1 + Margin - viewport()->height());
}

void TResourceItemStrip::UpdateScrollBars()
{
    // A hidden strip sets no range, because RowPitch draws thumbnails; showEvent and resizeEvent
    // set it instead.
    if (!isVisible()) return;
    QScrollBar* bar = verticalScrollBar();
    // With 10 rows at a pitch of 93 the content is 934, so a viewport of 400 gives a range of 0 to
    // 534.
    const int content = 2 * Margin + Count() * RowPitch();
    bar->setRange(0, std::max(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(RowPitch());
}

QString TResourceItemStrip::RowCaption(int Row) const
{
    TCustomResourceItem* item = Item(Row);
    // The row number is zero-based; the item's description, when it has one, is the second line.
    const QString title = Format("Frame #%d", {Row});
    const QString description = item ? item->Description() : QString();
    return description.isEmpty() ? title : title + QLatin1Char('\n') + description;
}

QSize TResourceItemStrip::PictureSize(int Row) const
{
    // With no glyphs, no row has a picture size. A fresh cached entry answers at once; otherwise a
    // request is made, and a failed request gives an empty size.
    if (GlyphHeight() <= 0) return {};
    TCustomResourceItem* item = Item(Row);
    if (const auto entry = FThumbnails.value(item); entry && !entry->Stale) return entry->ImageSize;
    try {
        return RequestResourceThumbnail(item).ImageSize;
    } catch (...) {
        return {};
    }
}

void TResourceItemStrip::Choose(int Row)
{
    if (Row < 0 || Row >= Count()) return;
    ScrollToRow(Row);
    // With OnChoose set, the handler decides and sets the current row itself. Either way the row
    // is first scrolled into sight.
    if (OnChoose)
        OnChoose(Row);
    else
        SetCurrentRow(Row);
}

// Thumbnails

QImage TResourceItemStrip::ThumbnailOf(TCustomResourceItem* Item)
{
    std::shared_ptr<TThumbnail> entry = FThumbnails.value(Item);
    if (entry) {
        // Each look-up marks the entry as seen in this paint and moves it to the end of the order,
        // so the front is always the least recently used.
        entry->Seen = FSeen;
        FThumbnailOrder.splice(FThumbnailOrder.end(), FThumbnailOrder, entry->Order);
        if (!entry->Stale) return entry->Image;
        // A stale entry gives back its old image and budget charge before it is drawn again.
        entry->Stale = false;
        entry->Image = QImage();
        entry->Charge.Release();
    } else {
        entry = std::make_shared<TThumbnail>();
        entry->Seen = FSeen;
        entry->Order = FThumbnailOrder.insert(FThumbnailOrder.end(), Item);
        FThumbnails.insert(Item, entry);
        // A change of the item draws it again, and so does the end of a write that showed it pending.
        Item->Subscribe(this);
        connect(Item, &TCustomResourceItem::ResultArrived, this, [this, Item] {
            GuardedCall([&] { ResourceItemNotification(Item, rnChanged); });
        });
    }
    TResourceThumbnailRequest request;
    try {
        request = RequestResourceThumbnail(Item);
    } catch (...) {
        // The entry stays with a null image and is not asked again until the item changes.
        return {};
    }
    entry->ImageSize = request.ImageSize;
    entry->Size = request.Size;
    if (request.Job) {
        // A fresh flag for each job: the handler keeps its own copy, and ThumbnailDone compares it
        // with the entry's flag.
        entry->Cancel = std::make_shared<std::atomic<bool>>(false);
        auto* watcher = new QFutureWatcher<QImage>(this);
        ++FPending;
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, Item, cancel = entry->Cancel] {
            watcher->deleteLater();
            --FPending;
            QImage image;
            try {
                image = watcher->result();
            } catch (...) {
                // A job that failed in a way of its own leaves the row's glyph empty.
            }
            GuardedCall([&] { ThumbnailDone(Item, cancel, image); });
        });
        watcher->setFuture(QtConcurrent::run(PictureWorkers(), [job = request.Job, cancel = entry->Cancel] {
            YieldToTheWindow();
            return job(cancel.get());
        }));
        // Until the job ends, the row paints an empty glyph; ThumbnailDone repaints it when the
        // result comes.
        return {};
    }
    // A null flag matches an entry with no job running.
    ThumbnailDone(Item, nullptr, request.Image);
    return entry->Image;
}

void TResourceItemStrip::ThumbnailDone(TCustomResourceItem* Item, const std::shared_ptr<std::atomic<bool>>& Cancel,
                                       QImage Image)
{
    auto found = FThumbnails.find(Item);
    // The item was dropped while its job ran, so the result is discarded.
    if (found == FThumbnails.end()) return;
    std::shared_ptr<TThumbnail> entry = *found;
    // The result of a cancelled or superseded job is discarded, because the entry now holds
    // another flag or none.
    if (entry->Cancel != Cancel) return;
    entry->Cancel.reset();
    // A failed draw leaves no image; the cleared flag means the entry is no longer pending.
    if (Image.isNull()) return;
    if (Image.format() != QImage::Format_ARGB32) Image = Image.convertToFormat(QImage::Format_ARGB32);
    CutThumbnailKey(Image);
    // Made already and a few kilobytes (the kept ones are bounded): charged even past the budget, which the
    // picture being edited may fill by itself, so that its row shows it rather than an empty glyph.
    entry->Charge.Take(Item->Module(), Image.width(), Image.height(), false, QStringLiteral("thumbnail"));
    // When the budget takes the thumbnail back, its entry goes and the row is repainted, which
    // draws it anew.
    entry->Charge.SetDroppable([this, Item] {
        DropThumbnail(Item);
        viewport()->update();
    });
    entry->Image = Image;
    viewport()->update();
}

void TResourceItemStrip::DropThumbnail(TCustomResourceItem* Item)
{
    auto found = FThumbnails.find(Item);
    if (found == FThumbnails.end()) return;
    const std::shared_ptr<TThumbnail> entry = *found;
    // Erased from the map first, so the removal happens only once. The job is then cancelled, and
    // the order entry, the subscription and the ResultArrived connection all go.
    FThumbnails.erase(found);
    if (entry->Cancel) *entry->Cancel = true;
    FThumbnailOrder.erase(entry->Order);
    Item->Unsubscribe(this);
    disconnect(Item, &TCustomResourceItem::ResultArrived, this, nullptr);
}

void TResourceItemStrip::DropThumbnails()
{
    while (!FThumbnailOrder.empty()) DropThumbnail(FThumbnailOrder.front());
}

void TResourceItemStrip::TrimThumbnails()
{
    // Drawing stops for rows that went out of sight before their thumbnail came.
    std::vector<TCustomResourceItem*> gone;
    // Jobs of rows that were not painted in this pass are cancelled along with their entries.
    for (auto it = FThumbnails.begin(); it != FThumbnails.end(); ++it)
        if ((*it)->Cancel && (*it)->Seen != FSeen) gone.push_back(it.key());
    for (TCustomResourceItem* item : gone) DropThumbnail(item);
    // Entries seen in this paint were moved to the end, so a seen front means every entry left is
    // in sight. Rows in sight are never dropped, even when there are more than 256 of them.
    while (FThumbnailOrder.size() > size_t(KeptThumbnails) && FThumbnails.value(FThumbnailOrder.front())->Seen != FSeen)
        DropThumbnail(FThumbnailOrder.front());
}

void TResourceItemStrip::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    if (Notification == rnUnsubscribe) {
        // The item goes: its thumbnail with it, without asking it again.
        auto found = FThumbnails.find(Item);
        // The entry is removed without unsubscribing, since the item is already ending the
        // subscription.
        if (found == FThumbnails.end()) return;
        const std::shared_ptr<TThumbnail> entry = *found;
        FThumbnails.erase(found);
        if (entry->Cancel) *entry->Cancel = true;
        FThumbnailOrder.erase(entry->Order);
    } else if (Notification == rnChanged) {
        // Told while the item walks its subscribers: the entry stays (and this subscription with it).
        if (const std::shared_ptr<TThumbnail> entry = FThumbnails.value(Item)) {
            // Any pending job is cancelled, and the next paint draws the thumbnail again through
            // ThumbnailOf.
            if (entry->Cancel) *entry->Cancel = true;
            entry->Cancel.reset();
            entry->Stale = true;
            viewport()->update();
        }
    }
}

// Painting and input

void TResourceItemStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (FItems.empty()) return;
    // A new paint pass: TrimThumbnails tells the rows in sight by this number.
    ++FSeen;
    const int glyphHeight = GlyphHeight();
    const int first = FirstVisibleRow(), last = LastVisibleRow();
    for (int row = first; row <= last; ++row) {
        const QRect rect = RowRect(row);
        TCustomResourceItem* item = FItems[size_t(row)];
        QImage glyph;
        if (glyphHeight > 0) {
            const QImage thumbnail = ThumbnailOf(item);
            const auto entry = FThumbnails.value(item);
            // The thumbnail's size, or a square of the glyph height while it is unknown.
            QSize size = entry && !entry->Size.isEmpty() ? entry->Size : QSize(glyphHeight, glyphHeight);
            // A thumbnail taller than the glyph is fitted into the row width and glyph height,
            // keeping its aspect ratio: 100x200 in a 150-wide row with a glyph of 48 gives 24x48.
            if (size.height() > glyphHeight)
                size = size.scaled(QSize(rect.width(), glyphHeight), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            // Every glyph is glyphHeight tall. The thumbnail is drawn at its top left, and the
            // rest stays transparent.
            glyph = QImage(size.width(), glyphHeight, QImage::Format_ARGB32_Premultiplied);
            glyph.fill(Qt::transparent);
            if (!thumbnail.isNull()) {
                QPainter canvas(&glyph);
                canvas.drawImage(QRect(QPoint(0, 0), size), thumbnail);
            }
        }
        const bool hot = row == FHotRow;
        const bool down = row == FCurrentRow || row == FPressedRow;
        // Only the current row takes the inactive look, and only while the strip is not active.
        FLook->SetActive(FActive || row != FCurrentRow);
        PaintFancyGlyph(painter, rect, FLook->ChooseColors(hot, down), glyph, RowCaption(row), font(), hot, down);
        // A one-pixel line in the middle of the 9-pixel gap, 4 pixels under the row.
        if (FDividers) painter.fillRect(QRect(rect.left(), rect.bottom() + 1 + DividerMargin, rect.width(), 1), clGradientInactiveCaption());
    }
    // Trimming comes after every visible row has been looked up, so FSeen marks exactly those
    // rows.
    TrimThumbnails();
}

void TResourceItemStrip::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(Event);
    // The pressed row paints as down; -1 when the press is over a margin or a divider.
    FPressedRow = RowAt(Event->position().toPoint());
    viewport()->update();
}

void TResourceItemStrip::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(Event);
    const int pressed = FPressedRow;
    FPressedRow = -1;
    viewport()->update();
    // A click chooses the row it began and ended on, as a button's does.
    if (pressed >= 0 && pressed == RowAt(Event->position().toPoint())) GuardedCall([&] { Choose(pressed); });
}

void TResourceItemStrip::mouseMoveEvent(QMouseEvent* Event)
{
    // The hot row is -1 over the margins and dividers.
    SetHotRow(RowAt(Event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(Event);
}

void TResourceItemStrip::SetHotRow(int Row)
{
    if (Row == FHotRow) return;
    FHotRow = Row;
    viewport()->update();
}

void TResourceItemStrip::keyPressEvent(QKeyEvent* Event)
{
    if (FItems.empty()) return QAbstractScrollArea::keyPressEvent(Event);
    // At least one row per page, even in a viewport shorter than a row.
    const int rows = std::max(1, viewport()->height() / RowPitch());
    const int from = FCurrentRow;
    int to = -2;
    switch (Event->key()) {
    case Qt::Key_Up:
    // With no current row, the arrow keys go to row 0.
    case Qt::Key_Left: to = from < 0 ? 0 : std::max(0, from - 1); break;
    case Qt::Key_Down:
    case Qt::Key_Right: to = from < 0 ? 0 : std::min(Count() - 1, from + 1); break;
    case Qt::Key_PageUp: to = std::max(0, from - rows); break;
    // With no current row, PageDown goes to row `rows`: for example, row 4 when four rows fit.
    case Qt::Key_PageDown: to = std::min(Count() - 1, std::max(0, from) + rows); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = Count() - 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: to = std::max(0, from); break;
    default: return QAbstractScrollArea::keyPressEvent(Event);
    }
    Event->accept();
    // Movement keys choose only when the row changes. Space, Return and Enter choose even the same
    // row, and choose row 0 when there is no current row.
    if (to != from || Event->key() == Qt::Key_Space || Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
        GuardedCall([&] { Choose(to); });
}

void TResourceItemStrip::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollBars();
    // A row chosen while the pane was hidden or small was brought into a sight it did not have yet.
    ScrollToRow(FCurrentRow);
}

void TResourceItemStrip::showEvent(QShowEvent* Event)
{
    QAbstractScrollArea::showEvent(Event);
    // As on a resize: while hidden, the strip set no range and scrolled nowhere.
    UpdateScrollBars();
    ScrollToRow(FCurrentRow);
}

// Rows are placed from the scroll value as they are painted, so no pixels are scrolled and the
// whole viewport is repainted.
void TResourceItemStrip::scrollContentsBy(int, int) { viewport()->update(); }

bool TResourceItemStrip::viewportEvent(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        // The tip is tied to the row's rect, so it hides once the pointer leaves that row.
        const int row = RowAt(help->pos());
        if (row >= 0)
            QToolTip::showText(help->globalPos(), PlainToolTip(RowCaption(row)), viewport(), RowRect(row));
        else
            QToolTip::hideText();
        return true;
    }
    // Leaving the viewport clears the hot look.
    if (Event->type() == QEvent::Leave) SetHotRow(-1);
    return QAbstractScrollArea::viewportEvent(Event);
}
