/*
 * Holds the value prompt in three layers. TTrackBarItem rows keep Value, range, default and Step
 * as variants and map them onto integer track bar positions; TTrackBars stacks the rows on a panel
 * and forwards their changes. TFormPromptValueTrackbar debounces row changes through a 200 ms
 * single-shot timer into OnChange and runs preview work on a worker thread as a TPreviewJob
 * snapshot, the thread-local CurrentJob steering its buffer accessors to the job's copies.
 * TBitmapEditorPromptingAction creates the dialog per Execute, turns its changes into ReadValues
 * plus a PreviewTo computation, and applies the result on OK.
 */
#include "koBitmapEditorPromptValue.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/PictureWorkers.h"
#include "shell/PlainText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Shared width of the header, track bar panel, bevel, button row and preview frame.
constexpr int ContentWidth = 360;
constexpr int PreviewHeight = 200;

// Only integer kinds count; a double Step is not ordinal, which is what MultiplyMode tests for.
bool IsOrdinal(const QVariant& V)
{
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Copies pixels as they are, alpha included.
void CopyPixel(const void*, TColor32 F, TColor32& B, TColor32)
{
    B = F;
}

void CopyRow(const void*, const TColor32* F, TColor32* B, int Count, TColor32)
{
    std::copy_n(F, Count, B);
}

// Pixel and row handlers both copy the foreground over the background without blending, so
// StretchNearest in CreateViewportTile carries source pixels and alpha unchanged.
const TPixelCombineEvent OpaqueCopy{&CopyPixel, nullptr, &CopyRow};

// Copies the part SrcRect of Src to Dst, SrcRect's top-left going to (X, Y); clipped to both bitmaps and
// to Clip (Dst coordinates).
void CopyRect32(TBitmap32& Dst, int X, int Y, const TBitmap32& Src, const QRect& SrcRect, const QRect& Clip)
{
    // dx, dy turn source coordinates into destination ones; the target is SrcRect clipped to Src,
    // shifted, then clipped to Clip and Dst. With SrcRect (10, 10, 5x5) and X = Y = 0, dx = dy =
    // -10, the target is (0, 0, 5x5), and destination row y reads source row y + 10 from column
    // 10.
    const int dx = X - SrcRect.left(), dy = Y - SrcRect.top();
    const QRect target = (SrcRect & QRect(0, 0, Src.Width(), Src.Height())).translated(dx, dy) & Clip &
                         QRect(0, 0, Dst.Width(), Dst.Height());
    if (target.isEmpty())
        return;
    for (int y = target.top(); y <= target.bottom(); ++y)
        std::copy_n(Src.ScanLine(y - dy) + (target.left() - dx), target.width(), Dst.ScanLine(y) + target.left());
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Rows

TTrackBarItem::TTrackBarItem(TTrackBars* AList)
    : TTrackBarItem(AList, [](QWidget* Parent) -> TPegtopTrackBar* { return new TPromptTrackBar(Parent); })
{
}

// An empty factory gives a row with only its container, which keeps its place and 1 px gap in the
// list; the apply, read and reset steps skip such rows.
TTrackBarItem::TTrackBarItem(TTrackBars* AList, const TTrackBarFactory& TrackBarClass) : FList(AList)
{
    ATELIER_ASSERT(AList);
    FContainer = new QWidget(AList->Parent());
    auto* layout = new QVBoxLayout(FContainer);
    layout->setContentsMargins(0, 0, 0, 1);
    layout->setSpacing(0);
    if (TrackBarClass) {
        FTrackBar = TrackBarClass(FContainer);
        layout->addWidget(FTrackBar);
        // Each user move reaches the list's Change, which in the dialog restarts the debounce
        // timer.
        FTrackBar->OnChange = [this](TPegtopTrackBar*) { FList->Change(this); };
        FTrackBar->setCursor(Qt::PointingHandCursor);
    }
    AList->PlaceRow(FContainer);
}

TTrackBarItem::~TTrackBarItem()
{
    // The container is the row's widget; its children, the track bar among them, go with it.
    delete FContainer.data();
}

namespace {

// A floating-point Step shows position times Step; an integer one (or none usable) the position.
bool MultiplyMode(const QVariant& Step)
{
    return !IsOrdinal(Step) && Step.toDouble() > 0;
}

} // namespace

void TTrackBarItem::ApplyValue()
{
    if (!FTrackBar)
        return;
    // Step 0.1 gives multiply mode with d = 0.1; Step 5, an integer, gives d = 1 and a small
    // change of 5, so positions equal values.
    const bool multiply = MultiplyMode(Step);
    const double d = multiply ? Step.toDouble() : 1;
    // Writing the values into the track bar is no change by the user.
    auto onChange = std::move(FTrackBar->OnChange);
    FTrackBar->OnChange = nullptr;
    struct TRestore {
        TPegtopTrackBar* TrackBar;
        std::function<void(TPegtopTrackBar*)>& OnChange;
        ~TRestore() { TrackBar->OnChange = std::move(OnChange); }
    } restore{FTrackBar, onChange};

    FTrackBar->SetSmallChange(multiply ? 1 : int(Step.toLongLong()));
    // With Step 0.1, Min 0, Max 2 and Value 1.25, the bar runs 0..20 and its position is
    // RoundHalfEven(12.5) = 12.
    const int lo = RoundHalfEven(MinValue.toDouble() / d);
    const int hi = RoundHalfEven(MaxValue.toDouble() / d);
    FTrackBar->SetMin(lo);
    FTrackBar->SetMax(hi);
    // The default is clamped into the new range; the position itself is passed unclamped.
    FTrackBar->SetDefaultPosition(std::clamp(RoundHalfEven(DefaultValue.toDouble() / d), FTrackBar->Min(),
                                             FTrackBar->Max()));
    FTrackBar->SetPosition(RoundHalfEven(Value.toDouble() / d));
    FTrackBar->SetLabelCaption(LabelCaption);
    if (auto* bar = qobject_cast<TPromptTrackBar*>(FTrackBar)) {
        bar->SetLabelMode(multiply ? plmMul : plmPos);
        bar->SetLabelParam(d);
        bar->SetLabelMin(LabelMin);
        bar->SetLabelMax(LabelMax);
        bar->SetCaptionVisible(!LabelCaption.isEmpty());
        bar->SetDragHint(Hint);
    }
}

void TTrackBarItem::ReadValue()
{
    if (!FTrackBar)
        return;
    // The inverse of ApplyValue: position 12 with Step 0.1 reads back 1.2, so a Value between
    // steps comes back snapped to the step; in position mode Value becomes the integer position.
    if (MultiplyMode(Step))
        Value = FTrackBar->Position() * Step.toDouble();
    else
        Value = FTrackBar->Position();
}

void TTrackBarItem::ResetValue()
{
    if (FTrackBar)
        FTrackBar->SetPosition(FTrackBar->DefaultPosition());
}

TTrackBars::TTrackBars(QWidget* AParent) : FParent(AParent)
{
    ATELIER_ASSERT(AParent);
    // Rows are placed with a static cast in PlaceRow, so the parent must end up with a box layout;
    // one is created only when the parent has none.
    if (!qobject_cast<QBoxLayout*>(FParent->layout())) {
        ATELIER_ASSERT(!FParent->layout());
        auto* layout = new QVBoxLayout(FParent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
}

TTrackBars::~TTrackBars() = default;

void TTrackBars::PlaceRow(QWidget* Container)
{
    static_cast<QBoxLayout*>(FParent->layout())->addWidget(Container);
}

TTrackBarItem* TTrackBars::Add()
{
    return Add<TTrackBarItem>();
}

TTrackBarItem* TTrackBars::Add(const TTrackBarFactory& TrackBarClass)
{
    // Add requires a factory; AddEmpty is the way to get a row without a track bar.
    ATELIER_ASSERT(TrackBarClass);
    FItems.push_back(std::make_unique<TTrackBarItem>(this, TrackBarClass));
    return FItems.back().get();
}

TTrackBarItem* TTrackBars::AddEmpty()
{
    FItems.push_back(std::make_unique<TTrackBarItem>(this, TTrackBarFactory()));
    return FItems.back().get();
}

TTrackBarItem* TTrackBars::Items(int Index) const
{
    ATELIER_ASSERT(Index >= 0 && Index < Count());
    return FItems[size_t(Index)].get();
}

void TTrackBars::ReadValues()
{
    for (auto& item : FItems)
        item->ReadValue();
}

void TTrackBars::ApplyValues()
{
    for (auto& item : FItems)
        item->ApplyValue();
}

void TTrackBars::ResetValues()
{
    for (auto& item : FItems)
        item->ResetValue();
}

void TTrackBars::Change(TTrackBarItem* Item)
{
    if (OnChange)
        OnChange(Item);
}

// ---------------------------------------------------------------------------------------------------
// The dialog

// One preview computation: what it draws into and the view it was started for.
struct TFormPromptValueTrackbar::TPreviewJob
{
    // Lets OnWorkerThread tell this dialog's job from another dialog's.
    TFormPromptValueTrackbar* Owner = nullptr;
    // Taken when the job starts, so view changes during the computation do not move the region
    // being computed.
    TPreviewGeometry Geometry;
    // Copies the worker draws into; PreviewFinished swaps them into the view.
    TBitmap32 Preview;
    TBitmap32 Tile;
    QRectF TileLocation;
    std::function<void(TBitmap32&, TBitmap32&)> Compute;
    // Whatever Compute threw, rethrown on the GUI thread in PreviewFinished.
    std::exception_ptr Error;
};

namespace {
// The computation running on this thread, if any.
thread_local TFormPromptValueTrackbar::TPreviewJob* CurrentJob = nullptr;
} // namespace

TFormPromptValueTrackbar::TFormPromptValueTrackbar(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(tr("Specify value"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(12, 12, 12, 12);
    FLayout->setSpacing(0);
    // The dialog takes its layout's size hint as its fixed size, so it grows and shrinks as the
    // preview or header panel is shown or hidden.
    FLayout->setSizeConstraint(QLayout::SetFixedSize);

    FPanelHeader = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(FPanelHeader);
    headerLayout->setContentsMargins(0, 0, 0, 8);
    FLabelHeader = CreatePlainLabel(QString(), FPanelHeader);
    FLabelHeader->setWordWrap(true);
    FLabelHeader->setFixedWidth(ContentWidth);
    headerLayout->addWidget(FLabelHeader);
    FLayout->addWidget(FPanelHeader);

    FPanelTrackbar = new QWidget(this);
    FPanelTrackbar->setFixedWidth(ContentWidth);
    auto* trackLayout = new QVBoxLayout(FPanelTrackbar);
    trackLayout->setContentsMargins(12, 0, 12, 8);
    trackLayout->setSpacing(0);
    FLayout->addWidget(FPanelTrackbar);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedWidth(ContentWidth);
    FLayout->addWidget(bevel);
    FLayout->addSpacing(8);

    FPanelButtons = new QWidget(this);
    FPanelButtons->setFixedSize(ContentWidth, 25);
    auto* buttons = new QHBoxLayout(FPanelButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    FCheckBoxPreview = new QCheckBox(tr("&Preview"), FPanelButtons);
    buttons->addWidget(FCheckBoxPreview);
    buttons->addStretch(1);
    FButtonOK = new QPushButton(tr("OK"), FPanelButtons);
    FButtonOK->setDefault(true);
    FButtonOK->setFixedSize(75, 25);
    buttons->addWidget(FButtonOK);
    FButtonCancel = new QPushButton(tr("Cancel"), FPanelButtons);
    FButtonCancel->setFixedSize(75, 25);
    buttons->addWidget(FButtonCancel);
    FButtonReset = new QPushButton(tr("Reset"), FPanelButtons);
    FButtonReset->setFixedSize(75, 25);
    // Reset takes Cancel's place only while Alt is held, through ShowAltButtons.
    FButtonReset->hide();
    buttons->addWidget(FButtonReset);
    FLayout->addWidget(FPanelButtons);

    FPanelPreview = new QFrame(this);
    auto* previewFrame = static_cast<QFrame*>(FPanelPreview);
    previewFrame->setFrameShape(QFrame::Box);
    previewFrame->setAutoFillBackground(true);
    QPalette white = previewFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    previewFrame->setPalette(white);
    previewFrame->setFixedSize(ContentWidth, PreviewHeight);
    auto* previewLayout = new QVBoxLayout(FPanelPreview);
    previewLayout->setContentsMargins(1, 1, 1, 1);
    FPreview = new TBitmapEditorPreview(FPanelPreview);
    FPreview->resize(ContentWidth - 2, PreviewHeight - 2);
    previewLayout->addWidget(FPreview);
    FPanelPreview->hide();
    FLayout->addSpacing(8);
    FLayout->addWidget(FPanelPreview);

    FTrackBars = std::make_unique<TTrackBars>(FPanelTrackbar);
    // Every user move of any row restarts the debounce, so a burst of moves ends in one
    // ProcessChange.
    FTrackBars->OnChange = [this](TTrackBarItem* Item) { QueueUpdate(Item); };

    FTimerTrackbarPoll = new QTimer(this);
    FTimerTrackbarPoll->setSingleShot(true);
    FTimerTrackbarPoll->setInterval(200);
    connect(FTimerTrackbarPoll, &QTimer::timeout, this, [this] { GuardedCall([this] { TimerTrackbarPollTimer(); }); });
    // A tick while the dialog is hidden does nothing, since ProcessChange returns for an invisible
    // form.
    FTimerTrackbarPoll->start();

    connect(FButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FButtonReset, &QPushButton::clicked, this, [this] { FTrackBars->ResetValues(); });
    connect(FCheckBoxPreview, &QCheckBox::clicked, this, [this](bool Checked) {
        if (Checked == FPreviewVisible)
            return;
        GuardedCall([this, Checked] {
            SetOptions(Checked ? FOptions + TPromptValueOptions{pvoPreviewVisible}
                               : FOptions - TPromptValueOptions{pvoPreviewVisible});
        });
    });
    FPreview->OnChanged = [this](TBitmapEditorPreview*) { GuardedCall([this] { PreviewViewChanged(); }); };
    FPreview->OnBeginPan = [this](TBitmapEditorPreview*) { PreviewBeginPan(); };

    // The stored options start empty, so this assignment takes effect.
    SetOptions({pvoHeader, pvoAllowPreview, pvoPreviewCheckbox});
}

TFormPromptValueTrackbar::~TFormPromptValueTrackbar()
{
    // The worker captures this, so it must finish before the members go; a result posted back to
    // this dialog is dropped by Qt once the dialog is destroyed.
    WaitForPreview(true);
    qApp->removeEventFilter(this);
    // Rows go before the panels they sit on.
    FTrackBars.reset();
}

QString TFormPromptValueTrackbar::Header() const
{
    return FLabelHeader->text();
}

void TFormPromptValueTrackbar::SetHeader(const QString& Value)
{
    FLabelHeader->setText(Value);
}

void TFormPromptValueTrackbar::SetOptions(TPromptValueOptions Value)
{
    if (Value == FOptions)
        return;
    // Without pvoAllowPreview the checkbox and visible flags are removed before storing, so
    // {pvoPreviewVisible} alone is stored as empty and the preview stays hidden.
    const bool allow = Value.Contains(pvoAllowPreview);
    if (!allow)
        Value -= TPromptValueOptions{pvoPreviewCheckbox, pvoPreviewVisible};
    FOptions = Value;
    FCheckBoxPreview->setVisible(allow && Value.Contains(pvoPreviewCheckbox));
    SetPreviewVisible(allow && Value.Contains(pvoPreviewVisible));
    FPanelHeader->setVisible(Value.Contains(pvoHeader));
}

void TFormPromptValueTrackbar::SetPreviewVisible(bool Value)
{
    if (Value == FPreviewVisible)
        return;
    FPreviewVisible = Value;
    FCheckBoxPreview->setChecked(Value);
    // Hiding waits for and discards any running job so no result is swapped into a hidden view.
    if (!Value)
        WaitForPreview(true);
    // Emptying the buffer makes the next StartPreview see a size mismatch and load the source
    // again.
    FPreview->Buffer().SetSize(0, 0);
    FPreview->BufferChanged();
    if (Value) {
        // Showing asks OnPreviewChange for a fresh computation of the current view.
        PreviewViewChanged();
        FPanelPreview->show();
    } else {
        FPanelPreview->hide();
        FPreview->Buffer().SetSize(0, 0);
        FPreview->BufferChanged();
    }
}

bool TFormPromptValueTrackbar::Execute(TBitmap32& SourceBuffer)
{
    AttachValueTrackers(this);
    // Rows get the values before the source is set and FClosing is cleared; after exec they are
    // read back whether the dialog was accepted or not.
    FTrackBars->ApplyValues();
    FSourceBuffer = &SourceBuffer;
    FClosing = false;
    const int result = exec();
    FTrackBars->ReadValues();
    return result == QDialog::Accepted;
}

void TFormPromptValueTrackbar::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Watching the whole application lets Alt presses in any child of this window reach
    // ShowAltButtons; done and the destructor remove the filter.
    qApp->installEventFilter(this);
    FLayout->activate();
    // The first notification comes after showing, or it would be dropped for a hidden form.
    if (!FTimerTrackbarPoll->isActive())
        FTimerTrackbarPoll->start();
}

bool TFormPromptValueTrackbar::OnWorkerThread() const
{
    // CurrentJob is set only inside the worker lambda, so on the GUI thread this is always false.
    return CurrentJob && CurrentJob->Owner == this;
}

TBitmap32& TFormPromptValueTrackbar::PreviewBuffer()
{
    // Each accessor below returns the job's snapshot on the worker thread and the live view on the
    // GUI thread, so a preview callback works the same on both.
    return OnWorkerThread() ? CurrentJob->Preview : FPreview->Buffer();
}

TBitmap32& TFormPromptValueTrackbar::TileBuffer()
{
    return OnWorkerThread() ? CurrentJob->Tile : FPreview->Tile();
}

double TFormPromptValueTrackbar::PreviewScale() const
{
    return OnWorkerThread() ? CurrentJob->Geometry.Scale : FPreview->Scale();
}

QRect TFormPromptValueTrackbar::PreviewViewPort() const
{
    return OnWorkerThread() ? CurrentJob->Geometry.ViewPort : FPreview->ViewPort();
}

QRect TFormPromptValueTrackbar::TileRect() const
{
    return OnWorkerThread() ? CurrentJob->Geometry.TileRect : FPreview->TileRect();
}

void TFormPromptValueTrackbar::QueueUpdate(TTrackBarItem* Trackbar)
{
    FChangedTrackbar = Trackbar;
    // Stop then start restarts the 200 ms wait even when it is already running.
    FTimerTrackbarPoll->stop();
    FTimerTrackbarPoll->start();
}

void TFormPromptValueTrackbar::TimerTrackbarPollTimer()
{
    FTimerTrackbarPoll->stop();
    struct TClear {
        TTrackBarItem*& Changed;
        ~TClear() { Changed = nullptr; }
    } clear{FChangedTrackbar};
    ProcessChange();
}

void TFormPromptValueTrackbar::ProcessChange()
{
    if (!isVisible() || !OnChange)
        return;
    // A running preview reads the action's fields, so the change waits and PreviewFinished runs it
    // once the job is done.
    if (PreviewComputing()) {
        DeferChange();
        return;
    }
    // Values go from the rows to OnChange and back; ApplyValues silences the rows' OnChange, so
    // writing back starts no new round.
    FTrackBars->ReadValues();
    OnChange(this);
    FTrackBars->ApplyValues();
    FPreview->RepaintNow();
}

void TFormPromptValueTrackbar::FlushChange()
{
    // A running timer or a deferred change means the rows hold values OnChange has not yet seen.
    const bool pending = FTimerTrackbarPoll->isActive() || FChangeDeferred;
    FTimerTrackbarPoll->stop();
    FChangeDeferred = false;
    // A pending view change is dropped; only value changes are run here.
    FViewChangeDeferred = false;
    if (pending)
        ProcessChange();
    FChangedTrackbar = nullptr;
}

void TFormPromptValueTrackbar::DeferChange()
{
    FChangeDeferred = true;
}

void TFormPromptValueTrackbar::done(int Result)
{
    // FClosing makes any StartPreview from the flush below do nothing.
    FClosing = true;
    WaitForPreview(true);
    if (Result == QDialog::Accepted) {
        // What the rows show now is what OK applies, even inside the debounce.
        try {
            FlushChange();
        } catch (...) {
            // If the last change fails, the dialog stays open with the error reported, so OK can
            // be tried again.
            FClosing = false;
            HandleEventException();
            return;
        }
    } else {
        // Cancel drops every pending change unprocessed.
        FTimerTrackbarPoll->stop();
        FChangeDeferred = false;
        FViewChangeDeferred = false;
    }
    qApp->removeEventFilter(this);
    ShowAltButtons(false);
    QDialog::done(Result);
}

void TFormPromptValueTrackbar::PreviewViewChanged()
{
    if (!OnPreviewChange)
        return;
    // Like value changes, a view change waits for the running job and PreviewFinished runs it
    // afterwards.
    if (PreviewComputing()) {
        FViewChangeDeferred = true;
        return;
    }
    FPreview->BeginUpdate();
    try {
        OnPreviewChange(this);
        FPreview->RepaintNow();
    } catch (...) {
        // EndUpdate must pair with BeginUpdate even when OnPreviewChange throws.
        FPreview->EndUpdate();
        throw;
    }
    FPreview->EndUpdate();
}

void TFormPromptValueTrackbar::PreviewBeginPan()
{
    if (!FSourceBuffer)
        return;
    // During a pan the view shows the unprocessed source; PreviewFinished does not swap results in
    // while panning.
    FPreview->Buffer().Assign(*FSourceBuffer);
    FPreview->RepaintNow();
}

void TFormPromptValueTrackbar::StartPreview(std::function<void(TBitmap32& Source, TBitmap32& Dest)> Compute)
{
    if (FClosing || !FPreviewVisible || !FSourceBuffer || !Compute)
        return;
    // Only one job runs at a time; a request meanwhile becomes a deferred change, which
    // PreviewFinished turns into a new ProcessChange.
    if (PreviewComputing()) {
        DeferChange();
        return;
    }
    // A preview that shows nothing yet gets the source, so the view has its size to compute for.
    TBitmap32& front = FPreview->Buffer();
    if (front.Width() != FSourceBuffer->Width() || front.Height() != FSourceBuffer->Height()) {
        front.Assign(*FSourceBuffer);
        FPreview->BufferChanged();
    }
    FJob = std::make_unique<TPreviewJob>();
    TPreviewJob* job = FJob.get();
    job->Owner = this;
    job->Geometry = FPreview->Geometry();
    // The worker starts from a copy of what is shown, not from the live buffer.
    job->Preview.Assign(front);
    job->Tile.Assign(FPreview->Tile());
    job->TileLocation = FPreview->TileLocation();
    job->Compute = std::move(Compute);
    TBitmap32* source = FSourceBuffer;
    FWorker = QtConcurrent::run(PictureWorkers(), [this, job, source] {
        YieldToTheWindow();
        CurrentJob = job;
        try {
            job->Compute(*source, job->Preview);
        } catch (...) {
            job->Error = std::current_exception();
        }
        CurrentJob = nullptr;
        // The check drops a result whose job was discarded by WaitForPreview or already applied.
        QMetaObject::invokeMethod(this, [this, job] { if (FJob.get() == job) PreviewFinished(); },
                                  Qt::QueuedConnection);
    });
}

bool TFormPromptValueTrackbar::PreviewComputing() const
{
    // True from StartPreview until PreviewFinished or a discard, including the gap after the
    // worker has posted but before the posted call runs.
    return FJob != nullptr;
}

void TFormPromptValueTrackbar::WaitForPreview(bool Discard)
{
    if (!FJob)
        return;
    // Without Discard the result is applied now; the posted call then finds no job and returns.
    FWorker.waitForFinished();
    if (Discard)
        FJob.reset();
    else
        PreviewFinished();
}

void TFormPromptValueTrackbar::PreviewFinished()
{
    if (!FJob)
        return;
    // The worker posts before its lambda returns, so this waits until it has fully left.
    FWorker.waitForFinished();
    // Moving the job out makes PreviewComputing false before any deferred change runs below.
    const std::unique_ptr<TPreviewJob> job = std::move(FJob);
    if (job->Error) {
        // After an error the deferred changes are dropped rather than run again.
        FChangeDeferred = false;
        FViewChangeDeferred = false;
        GuardedCall([&] { std::rethrow_exception(job->Error); });
        return;
    }
    // A pan shows the unprocessed source; its end brings a new computation.
    if (FPreviewVisible && !FPreview->Panning()) {
        std::swap(FPreview->Buffer(), job->Preview);
        std::swap(FPreview->Tile(), job->Tile);
        FPreview->SetTileLocation(job->TileLocation);
        FPreview->RepaintNow();
    }
    // A deferred value change also clears a deferred view change.
    if (FChangeDeferred) {
        FChangeDeferred = false;
        FViewChangeDeferred = false;
        GuardedCall([this] { ProcessChange(); });
    } else if (FViewChangeDeferred) {
        FViewChangeDeferred = false;
        GuardedCall([this] { PreviewViewChanged(); });
    }
}

void TFormPromptValueTrackbar::CreatePreviewTile(TBitmap32& Tile, const QMargins& Margin)
{
    ATELIER_ASSERT(FSourceBuffer);
    // A viewport of (100, 50, 200x100) with margins of 8 gives r = (92, 42, 216x116): the tile is
    // 216x116 and source pixel (92, 42) lands at tile (0, 0); parts of r outside the source are
    // not copied.
    const QRect r = PreviewViewPort().marginsAdded(Margin);
    Tile.SetSize(std::max(0, r.width()), std::max(0, r.height()));
    CopyRect32(Tile, 0, 0, *FSourceBuffer, r, QRect(0, 0, Tile.Width(), Tile.Height()));
}

void TFormPromptValueTrackbar::DrawPreviewTile(TBitmap32& Tile, const QMargins& Margin)
{
    const QRect viewPort = PreviewViewPort();
    const QRect inner = QRect(0, 0, Tile.Width(), Tile.Height()).marginsRemoved(Margin);
    // The tile's inner area goes back to the viewport's place, clipped to the viewport; with the
    // example above, inner (8, 8, 200x100) lands at (100, 50).
    CopyRect32(PreviewBuffer(), viewPort.left(), viewPort.top(), Tile, inner, viewPort);
}

void TFormPromptValueTrackbar::CreateViewportTile(TBitmap32& Tile, const QMargins& Margin)
{
    ATELIER_ASSERT(FSourceBuffer);
    // On the worker this uses the job's snapshot, so it matches the view the job was started for.
    const TPreviewGeometry g = OnWorkerThread() ? CurrentJob->Geometry : FPreview->Geometry();
    const QRect r = g.TileRect.marginsAdded(Margin);
    Tile.SetSize(std::max(0, r.width()), std::max(0, r.height()));
    if (Tile.Empty() || FSourceBuffer->Empty())
        return;
    // The whole source in tile coordinates: with Origin (20, 10), Scale 2, a 100x50 source and
    // TileRect (0, 0, 300x200) grown by 4 to (-4, -4, 308x208), shown is (24, 14, 200x100).
    const QRect shown(int(g.Origin.x()) - r.left(), int(g.Origin.y()) - r.top(),
                      int(std::lround(FSourceBuffer->Width() * g.Scale)),
                      int(std::lround(FSourceBuffer->Height() * g.Scale)));
    StretchNearest(Tile, shown, QRect(0, 0, Tile.Width(), Tile.Height()), *FSourceBuffer, 0xFFFF, OpaqueCopy);
}

void TFormPromptValueTrackbar::DrawViewportTile(TBitmap32& Tile, const QMargins& Margin)
{
    const TPreviewGeometry g = OnWorkerThread() ? CurrentJob->Geometry : FPreview->Geometry();
    const QRect inner = QRect(0, 0, Tile.Width(), Tile.Height()).marginsRemoved(Margin);
    TBitmap32& dest = TileBuffer();
    // The tile buffer takes only the inner area, without the margins.
    dest.SetSize(std::max(0, inner.width()), std::max(0, inner.height()));
    CopyRect32(dest, 0, 0, Tile, inner, QRect(0, 0, dest.Width(), dest.Height()));
    // The tile lies over the part of the bitmap the view showed.
    const QRectF location((g.TileRect.left() - g.Origin.x()) / g.Scale, (g.TileRect.top() - g.Origin.y()) / g.Scale,
                          g.TileRect.width() / g.Scale, g.TileRect.height() / g.Scale);
    if (OnWorkerThread())
        CurrentJob->TileLocation = location;
    else
        FPreview->SetTileLocation(location);
}

bool TFormPromptValueTrackbar::eventFilter(QObject* Watched, QEvent* Event)
{
    if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) && Watched->isWidgetType() &&
        static_cast<QWidget*>(Watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Alt) {
            // The Alt key event is consumed here, press and release alike.
            ShowAltButtons(Event->type() == QEvent::KeyPress);
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFormPromptValueTrackbar::keyPressEvent(QKeyEvent* Event)
{
    // These catch Alt sent to the dialog itself while the application-wide filter is not
    // installed.
    if (Event->key() == Qt::Key_Alt) {
        ShowAltButtons(true);
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFormPromptValueTrackbar::keyReleaseEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Alt) {
        ShowAltButtons(false);
        Event->accept();
        return;
    }
    QDialog::keyReleaseEvent(Event);
}

void TFormPromptValueTrackbar::ShowAltButtons(bool Alt)
{
    // Reset stands in for Cancel while Alt is down; done puts Cancel back.
    FButtonReset->setVisible(Alt);
    FButtonCancel->setVisible(!Alt);
}

// ---------------------------------------------------------------------------------------------------
// The prompting action

TBitmapEditorPromptingAction::~TBitmapEditorPromptingAction()
{
    // FDialog is cleared after each Execute, so this deletes only a dialog still alive at that
    // point.
    delete FDialog;
}

void TBitmapEditorPromptingAction::Execute(TBitmap32& Buffer)
{
    IBitmapEditor* editor = BitmapEditor();
    const bool autoFloat = GetAutoFloat();
    TBitmap32* buffer = &Buffer;
    if (autoFloat)
        editor->LockFloat();
    try {
        if (autoFloat) {
            // With auto float, the floating selection's bitmap is used, after floating the
            // selection by cut-and-move if nothing floats yet; without a bitmap the given buffer
            // stays.
            IBitmapEditorFloatingSelection* floating = editor->GetFloatingSelection();
            if (!floating)
                floating = editor->FloatSelection(faCutMove);
            if (floating && floating->GetBitmap())
                buffer = floating->GetBitmap();
        }
        bool accepted = false;
        {
            // The dialog goes, whatever happens, once the prompt is over.
            struct TRelease {
                TFormPromptValueTrackbar*& Dialog;
                ~TRelease()
                {
                    TFormPromptValueTrackbar* dialog = Dialog;
                    // FDialog is cleared before the delete, so ValuesChanged and PreviewChanged
                    // find no dialog while it is torn down.
                    Dialog = nullptr;
                    delete dialog;
                }
            } release{FDialog};
            // The dialog is made per call on the active window and deleted when this block ends,
            // thrown exceptions included.
            FDialog = new TFormPromptValueTrackbar(QApplication::activeWindow());
            FDialog->setWindowTitle(GetCaption());
            SetupPrompt(*buffer);
            FDialog->OnChange = [this](TFormPromptValueTrackbar* Sender) { DialogChange(Sender); };
            FDialog->OnPreviewChange = [this](TFormPromptValueTrackbar* Sender) { DialogPreviewChange(Sender); };
            accepted = ShowPrompt(*buffer);
            // The worker reads the buffer, so it must be finished before Apply writes to it.
            FDialog->WaitForPreview(true);
        }
        if (accepted) {
            // Apply runs inside one editor update; EndUpdate is called on success and on failure.
            editor->BeginUpdate();
            try {
                const TClearPixelsKeeper clear(*buffer);
                Apply(*buffer);
                if (clear.Restore(*buffer)) buffer->Changed();
                editor->Changed(GetCaption());
            } catch (...) {
                editor->EndUpdate(true);
                throw;
            }
            editor->EndUpdate(true);
        }
    } catch (...) {
        if (autoFloat)
            editor->UnlockFloat();
        throw;
    }
    // The float lock is released on both the normal and the throwing path.
    if (autoFloat)
        editor->UnlockFloat();
}

bool TBitmapEditorPromptingAction::ShowPrompt(TBitmap32& Buffer)
{
    return FDialog->Execute(Buffer);
}

void TBitmapEditorPromptingAction::SetupPrompt(TBitmap32&)
{
}

void TBitmapEditorPromptingAction::PreviewChanged()
{
    // A preview change matters only while the preview is shown.
    if (FDialog && FDialog->Options().Contains(pvoPreviewVisible))
        ValuesChanged(false);
}

void TBitmapEditorPromptingAction::ValuesChanged(bool Queue)
{
    if (!FDialog)
        return;
    // Queue goes through the dialog's debounce, with no row recorded as changed.
    if (Queue) {
        FDialog->QueueUpdate(nullptr);
        return;
    }
    // The running preview reads this action's fields: they change only once it is done.
    if (FDialog->PreviewComputing()) {
        FDialog->DeferChange();
        return;
    }
    // Values are read only when no job is running, so PreviewTo sees one consistent set.
    ReadValues();
    if (FDialog->Options().Contains(pvoPreviewVisible))
        FDialog->StartPreview([this](TBitmap32& Source, TBitmap32& Dest) { PreviewTo(Source, Dest); });
}

void TBitmapEditorPromptingAction::ReadValues()
{
}

void TBitmapEditorPromptingAction::DialogChange(TFormPromptValueTrackbar*)
{
    ValuesChanged(false);
}

void TBitmapEditorPromptingAction::DialogPreviewChange(TFormPromptValueTrackbar*)
{
    PreviewChanged();
}
