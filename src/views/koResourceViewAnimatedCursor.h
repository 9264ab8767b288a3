// The preview of animated icons and cursors: plays the frames with the timing of the item's sequence,
// and over the picture the mouse pointer becomes the animation itself.
#pragma once

#include "model/PictureBudget.h"
#include "shell/koResourceView.h"

#include <QCursor>
#include <QImage>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTimer;
class TCustomAnimatedIconCursorResourceItem;
class TCustomIconCursorResourceItem;

class TAnimatedCursorResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit TAnimatedCursorResourceItemView(QWidget* Parent = nullptr);
    ~TAnimatedCursorResourceItemView() override;

    // Only animations (or nothing) can be shown here.
    void SetResourceItem(TCustomResourceItem* Item) override;
    QString GetCaption() override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    // One tick of TimerAnimation: one jiffy (1/60 second).
    void TimerAnimationTimer();

    int StepIndex() const { return FStepIndex; }
    int JiffyCount() const { return FJiffyCount; }
    // The frame on show; -1 when none.
    int FrameShown() const { return FFrameShown; }
    bool HasTestCursor() const { return FHasTestCursor; }
    // The frame a worker thread is making; -1 when none.
    int FrameMaking() const { return FMaking; }
    // The frame's picture as kept, made or refused (null); nullptr when it is not made yet.
    const QImage* FramePictureKept(int Index) const;

    QWidget* PanelError;
    QLabel* Image1;
    QLabel* LabelError;
    QWidget* Panel1;
    QLabel* ImageView;
    QTimer* TimerAnimation;

protected:
    void LoadView() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ReleaseTestCursor();
    void ClearImage();
    // Shows the frame of the current step and starts the step's count of jiffies.
    void ShowStep();
    // Lets every kept frame go and drops the frame a worker is making (its result is never used).
    void ForgetFrames(int Frames);
    // The picture of a frame, made when it is first needed at no more than the size the view shows it,
    // and kept while the module's budget has room; a null image when the frame cannot be drawn (said
    // once); nullptr while a worker makes it.
    const QImage* FramePicture(int Index);
    // The next frame that the animation shows and that is not made is given to the worker thread; one
    // at a time, the current step's frame first.
    void MakeNextFrame();
    // False when the frame is refused at once (its claimed size is past the module's budget).
    bool StartMaking(int Index, const QByteArray& Png);
    void FrameMade(int Index, const QImage& Picture, const QString& Error);
    void ShowError(const QString& Message);
    // Keeps Picture as frame Index's and charges what the kept pictures hold; when the budget has no
    // room, the other kept frames but the one on show are let go (made again when shown).
    void KeepPicture(int Index, const QImage& Picture);
    // Charges what the kept pictures hold; false when the budget has no room for them.
    bool ChargePictures(bool Check);
    QSize ShownFrameBound() const;
    // The live cursor of a frame, made on first need; nullptr (and the error strip) when it cannot be,
    // nullptr alone while the frame's picture is being made.
    const QCursor* GetTestCursor(int Index);
    void UpdateTestCursor();

    TCustomAnimatedIconCursorResourceItem* FItem = nullptr;
    std::vector<std::optional<QImage>> FPictures;
    // The kept pictures' pixels, counted in the module's budget.
    TPictureCharge FPicturesCharge;
    // Qt has no animated cursor: one cursor per frame, swapped at each step while the pointer is over
    // the picture.
    std::vector<std::optional<QCursor>> FTestCursors;
    bool FHasTestCursor = false;
    bool FPointerOver = false;
    int FStepIndex = 0;
    int FJiffyCount = 0;
    int FFrameShown = -1;
    // The frame on a worker thread, its watcher (a child of the view: nothing reaches a view that is gone)
    // and the flag that stops it.
    int FMaking = -1;
    QObject* FMakingWatcher = nullptr;
    std::shared_ptr<std::atomic<bool>> FMakingCancel;
    // Kept frames were let go for room: only the next step's frame is made ahead.
    bool FBudgetTight = false;
};

class TAnimatedCursorResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TAnimatedCursorResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewAnimatedCursor_Initialize();
void koResourceViewAnimatedCursor_Finalize();
