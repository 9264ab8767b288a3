#pragma once

// The value prompt: a modal dialog of track-bar rows with OK, Cancel and Reset and an optional live
// preview, and the base of the actions that ask for their values through it.
//
// The preview is computed off the user-interface thread: the dialog snapshots the view geometry, runs
// the computation into buffers of its own from the source (read-only while the dialog is open) and swaps
// the result into the preview when it is done. A change that arrives meanwhile is held back and handled
// once the computation ends, so an action's ReadValues never runs while its preview computes.

#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmaptools/prompts/koBitmapEditorPreview.h"
#include "bitmaptools/prompts/PegtopTrackBar.h"
#include "platform/Sets.h"

#include <QDialog>
#include <QFuture>
#include <QMargins>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class TTrackBars;

enum TPromptValueOption { pvoHeader, pvoAllowPreview, pvoPreviewCheckbox, pvoPreviewVisible };
using TPromptValueOptions = TSet<TPromptValueOption>;

// Makes the track bar of a row; a row made with none has no track bar.
using TTrackBarFactory = std::function<TPegtopTrackBar*(QWidget* Parent)>;

// One row of the dialog.
class TTrackBarItem {
public:
    // A row with a TPromptTrackBar.
    explicit TTrackBarItem(TTrackBars* AList);
    // A row whose track bar comes from TrackBarClass; none for an empty row.
    TTrackBarItem(TTrackBars* AList, const TTrackBarFactory& TrackBarClass);
    virtual ~TTrackBarItem();
    TTrackBarItem(const TTrackBarItem&) = delete;
    TTrackBarItem& operator=(const TTrackBarItem&) = delete;

    // Track bar into Value.
    virtual void ReadValue();
    // The row's values into the track bar, without firing its change.
    virtual void ApplyValue();
    // The track bar back to its default position, firing its change.
    virtual void ResetValue();

    QWidget* Container() const { return FContainer; }
    TPegtopTrackBar* TrackBar() const { return FTrackBar; }
    TTrackBars* List() const { return FList; }

    // int or double; an invalid variant counts as 0. An integer Step shows positions, a floating one
    // shows position times Step.
    QVariant MinValue = 0, MaxValue = 100, Value, DefaultValue, Step = 1;
    QString LabelMin, LabelMax, LabelCaption, Hint;

private:
    TTrackBars* FList;
    QPointer<QWidget> FContainer;
    TPegtopTrackBar* FTrackBar = nullptr;
};

// The rows, in insertion order, on their parent control.
class TTrackBars {
public:
    explicit TTrackBars(QWidget* AParent);
    ~TTrackBars();
    TTrackBars(const TTrackBars&) = delete;
    TTrackBars& operator=(const TTrackBars&) = delete;

    TTrackBarItem* Add();
    TTrackBarItem* Add(const TTrackBarFactory& TrackBarClass);
    template <class T>
    T* Add()
    {
        auto item = std::make_unique<T>(this);
        T* result = item.get();
        FItems.push_back(std::move(item));
        return result;
    }
    TTrackBarItem* AddEmpty();
    int Count() const { return int(FItems.size()); }
    TTrackBarItem* Items(int Index) const;
    QWidget* Parent() const { return FParent; }

    void ReadValues();
    void ApplyValues();
    void ResetValues();
    void Change(TTrackBarItem* Item);

    std::function<void(TTrackBarItem*)> OnChange;

private:
    friend class TTrackBarItem;
    // Places a new row's panel under the last one.
    void PlaceRow(QWidget* Container);

    QWidget* FParent;
    std::vector<std::unique_ptr<TTrackBarItem>> FItems;
};

class TFormPromptValueTrackbar : public QDialog {
    Q_OBJECT

public:
    explicit TFormPromptValueTrackbar(QWidget* Owner = nullptr);
    ~TFormPromptValueTrackbar() override;

    // Shows the dialog modally for SourceBuffer; true when closed with OK. The rows are read back after
    // OK and after Cancel.
    virtual bool Execute(TBitmap32& SourceBuffer);

    QString Header() const;
    void SetHeader(const QString& Value);
    TPromptValueOptions Options() const { return FOptions; }
    void SetOptions(TPromptValueOptions Value);
    TTrackBars* TrackBars() const { return FTrackBars.get(); }
    // Where actions may place controls of their own.
    QWidget* Container() const { return FPanelTrackbar; }
    TBitmap32* SourceBuffer() const { return FSourceBuffer; }
    void SetSourceBuffer(TBitmap32* Value) { FSourceBuffer = Value; }

    // On a preview computation's thread these give its own buffers and the geometry snapshot taken when
    // it started; elsewhere the preview control's.
    TBitmap32& PreviewBuffer();
    TBitmap32& TileBuffer();
    double PreviewScale() const;
    QRect PreviewViewPort() const;
    QRect TileRect() const;

    TTrackBarItem* ChangedTrackbar() const { return FChangedTrackbar; }
    // Records the row (or none) as changed and restarts the 200 ms debounce.
    void QueueUpdate(TTrackBarItem* Trackbar);
    // The debounced notification: rows read, OnChange, rows written back, preview repainted. Only while
    // the dialog is shown; held back while a preview computes.
    void ProcessChange();
    // Runs the pending notification at once, if any (the timer stops).
    void FlushChange();
    // The preview's view changed (zoom, resize, end of a pan): OnPreviewChange inside a preview update.
    void PreviewViewChanged();

    // Tile operations for filters that compute only what the preview shows (plus Margin).
    void CreatePreviewTile(TBitmap32& Tile, const QMargins& Margin);
    void DrawPreviewTile(TBitmap32& Tile, const QMargins& Margin);
    void CreateViewportTile(TBitmap32& Tile, const QMargins& Margin);
    void DrawViewportTile(TBitmap32& Tile, const QMargins& Margin);

    // Computes the preview with Compute(SourceBuffer, the dialog's preview buffer) off this thread and
    // shows the result when done. While one runs, the request is remembered and the pending change is
    // handled again (ReadValues, then a new computation) once it finishes. Ignored once the dialog is
    // closing or the preview is hidden.
    void StartPreview(std::function<void(TBitmap32& Source, TBitmap32& Dest)> Compute);
    // True while a preview computation runs.
    bool PreviewComputing() const;
    // Remembers a change to handle once the running computation ends.
    void DeferChange();
    // Blocks until no computation runs (its result is dropped when Discard is true).
    void WaitForPreview(bool Discard = false);

    bool PreviewVisible() const { return FPreviewVisible; }
    TBitmapEditorPreview* Preview() const { return FPreview; }
    QCheckBox* CheckBoxPreview() const { return FCheckBoxPreview; }
    QPushButton* ButtonOK() const { return FButtonOK; }
    QPushButton* ButtonCancel() const { return FButtonCancel; }
    QPushButton* ButtonReset() const { return FButtonReset; }
    QTimer* TimerTrackbarPoll() const { return FTimerTrackbarPoll; }

    std::function<void(TFormPromptValueTrackbar*)> OnChange;
    std::function<void(TFormPromptValueTrackbar*)> OnPreviewChange;

    void done(int Result) override;

    // One preview computation (its buffers and view snapshot).
    struct TPreviewJob;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void SetPreviewVisible(bool Value);
    void TimerTrackbarPollTimer();
    void PreviewBeginPan();
    void ShowAltButtons(bool Alt);
    void PreviewFinished();
    bool OnWorkerThread() const;

    QLabel* FLabelHeader = nullptr;
    QWidget* FPanelHeader = nullptr;
    QWidget* FPanelTrackbar = nullptr;
    QWidget* FPanelButtons = nullptr;
    QWidget* FPanelPreview = nullptr;
    QCheckBox* FCheckBoxPreview = nullptr;
    QPushButton* FButtonOK = nullptr;
    QPushButton* FButtonCancel = nullptr;
    QPushButton* FButtonReset = nullptr;
    QTimer* FTimerTrackbarPoll = nullptr;
    TBitmapEditorPreview* FPreview = nullptr;
    QVBoxLayout* FLayout = nullptr;
    std::unique_ptr<TTrackBars> FTrackBars;
    TBitmap32* FSourceBuffer = nullptr;
    bool FPreviewVisible = false;
    TPromptValueOptions FOptions;
    TTrackBarItem* FChangedTrackbar = nullptr;
    bool FClosing = false;

    // The running computation, what it works on, and what arrived meanwhile.
    std::unique_ptr<TPreviewJob> FJob;
    QFuture<void> FWorker;
    bool FChangeDeferred = false;
    bool FViewChangeDeferred = false;
};

// The base of the actions that prompt for values: the selection is floated, the prompt shown with a live
// preview of the action on a copy, and on OK the action applied as one undo step.
class TBitmapEditorPromptingAction : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorPromptingAction, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    ~TBitmapEditorPromptingAction() override;

    void Execute(TBitmap32& Buffer) override;
    // Only while the prompt is open.
    TFormPromptValueTrackbar* Dialog() const { return FDialog; }
    virtual bool ShowPrompt(TBitmap32& Buffer);
    virtual void SetupPrompt(TBitmap32& Buffer);
    virtual void PreviewChanged();
    virtual void ValuesChanged(bool Queue);
    virtual void ReadValues();

private:
    void DialogChange(TFormPromptValueTrackbar* Sender);
    void DialogPreviewChange(TFormPromptValueTrackbar* Sender);

    TFormPromptValueTrackbar* FDialog = nullptr;
};
