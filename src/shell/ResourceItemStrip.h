// The Frames and Variants panes' list: one painted widget that shows a row per item (its thumbnail and
// caption) in the look of the workspace's picture buttons. Only the rows in sight are painted, and
// only their thumbnails are made, those that take long on a worker, held charged to the module's picture
// budget; a row's number is its place in the list, so adding, removing or moving a row costs what it
// changes, however long the list.
#pragma once

#include "model/koResourcesItem.h"
#include "model/koResourcesMessages.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <atomic>
#include <list>
#include <functional>
#include <memory>
#include <vector>

class TCustomFancyGlyphButton;
class TPictureCharge;

class TResourceItemStrip : public QAbstractScrollArea, public IResourceItemNotification {
    Q_OBJECT

public:
    explicit TResourceItemStrip(QWidget* Parent = nullptr);
    ~TResourceItemStrip() override;

    // The rows. Items are not owned; one that goes must be removed (or the list cleared) first.
    void SetItems(std::vector<TCustomResourceItem*> Items);
    void Clear() { SetItems({}); }
    void Insert(int Row, TCustomResourceItem* Item);
    void Remove(int Row);
    void Move(int From, int To);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCustomResourceItem* Item(int Row) const { return FItems.at(size_t(Row)); }
    // Searches from the last row to the first; -1 when absent.
    int RowOfItem(const TCustomResourceItem* Item) const;
    // The item of a row changed (its name, its description): the row is painted again.
    void ItemChanged(const TCustomResourceItem* Item);

    // The chosen row (-1 for none), shown in the selected colours.
    int CurrentRow() const { return FCurrentRow; }
    void SetCurrentRow(int Row);
    // Brings the row into sight.
    void ScrollToRow(int Row);
    // The row's place in the viewport, and the row at a point of it (-1 for none).
    QRect RowRect(int Row) const;
    int RowAt(QPoint Point) const;
    // The caption a row shows, its two lines apart by a line break: "Frame #n" and the item's description.
    virtual QString RowCaption(int Row) const;
    // The current row in its active colours (the default), or in its inactive ones while another pane's
    // choice is the one being edited.
    void SetActive(bool Value);
    bool Active() const { return FActive; }
    // Every row has the height of the tallest thumbnail among the first Rows items (1 by default); a
    // taller one further down is shrunk into it.
    void SetMeasuredRows(int Rows);
    // A line under each row, as between the buttons of a column.
    void SetDividers(bool Value);
    void SetOutlineColor(const QColor& Value);
    // A person chose a row (click, keys); the row becomes current only when this returns without raising.
    std::function<void(int Row)> OnChoose;
    // Chooses a row as a person would.
    void Choose(int Row);
    // Thumbnails being drawn on workers.
    bool ThumbnailsPending() const { return FPending > 0; }

    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    // A row shows its own thumbnail and caption, nothing the item decoded.
    bool HoldsDecodedData() const override { return false; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    bool viewportEvent(QEvent* Event) override;

    // The size of the picture a row's item shows, empty for none (nor when the rows show no glyph).
    QSize PictureSize(int Row) const;

public:
    struct TThumbnail;

private:
    // The distance from one row's top to the next one's.
    int RowPitch() const;
    void UpdateScrollBars();
    int RowHeight() const;
    int GlyphHeight() const;
    int FirstVisibleRow() const;
    int LastVisibleRow() const;
    // The thumbnail of a row in sight, asked for when it has none; null until it is ready.
    QImage ThumbnailOf(TCustomResourceItem* Item);
    void ThumbnailDone(TCustomResourceItem* Item, const std::shared_ptr<std::atomic<bool>>& Cancel, QImage Image);
    void DropThumbnail(TCustomResourceItem* Item);
    void DropThumbnails();
    // Stops the drawing of thumbnails of rows gone out of sight, and lets the oldest go past a bound.
    void TrimThumbnails();
    void SetHotRow(int Row);

    std::vector<TCustomResourceItem*> FItems;
    int FCurrentRow = -1;
    int FHotRow = -1;
    int FPressedRow = -1;
    // Counts paints; the thumbnails of rows in sight carry the last.
    unsigned FSeen = 0;
    mutable int FGlyphHeight = -1;
    int FMeasuredRows = 1;
    bool FDividers = false;
    bool FActive = true;
    QHash<TCustomResourceItem*, std::shared_ptr<TThumbnail>> FThumbnails;
    std::list<TCustomResourceItem*> FThumbnailOrder; // the least recently in sight first
    int FPending = 0;
    // The colours of the picture buttons, read from one that is never shown.
    TCustomFancyGlyphButton* FLook = nullptr;
};
