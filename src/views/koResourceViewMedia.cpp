/*
 * Plays audio and video resources inside the resource viewer. Signature checks on the RIFF header
 * tell AVI video from WAVE audio, and two item kinds claim files by extension. The view copies a
 * resource's bytes into its own named memory file, which the media backend opens. It reads the
 * RIFF headers itself to get the caption, the picture size and the length, and for video it
 * decodes a still frame to show while stopped. Play, pause and stop share the flags FOpen and
 * FWait. A 100 ms timer moves the progress bar and hides the tool bar while the pointer is away.
 * LoadView has to run (through CheckLoaded) before Draw, GetImageSize or GetCaption can report
 * anything.
 */
#include "koResourceViewMedia.h"

#include "model/koResources.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// SVideoCaption takes the width and height as two %d values. SMediaError takes the player's or
// reader's message as %s; its "\r\r" becomes line feeds in ShowError.
const char* const SMediaCaption = "Media (audio/video)";
const char* const SVideoCaption = "Video: %dx%d";
const char* const SAudioCaption = "Audio";
const char* const SUnknownMedia = "unknown media";
const char* const SMediaError = "The media resource could not be played.\r\r%s";

// Numbers the views' memory files; 16 bits, as the names were always short.
uint16_t MemoryFileCounter = 0;

// The signature is "RIFF" followed by four zero bytes, and the mask is 0xFF over the tag and zero
// over those four bytes. With a Form, its 8 bytes are added with a full mask, so "WAVEfmt " is
// matched at bytes 8 to 15. A null stream gives false.
bool MatchRiff(TStream* Data, const char* Form)
{
    QByteArray signature("RIFF\0\0\0\0", 8);
    QByteArray mask("\xFF\xFF\xFF\xFF\0\0\0\0", 8);
    if (Form) {
        signature.append(Form, 8);
        mask.append(QByteArray(8, '\xFF'));
    }
    return Data && MatchSignature(Data, signature, mask, 0);
}

// The extension is compared with entries that carry their dot, and case is ignored, so "clip.AVI"
// matches ".avi".
bool HasExtension(const QString& Filename, std::initializer_list<const char*> Extensions)
{
    const QString ext = ExtractFileExt(Filename);
    return std::any_of(Extensions.begin(), Extensions.end(),
                       [&](const char* e) { return ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0; });
}

// "Audio" with what the wave headers tell: length, sample rate, channels and sample size.
QString AudioCaption(const TRiffMediaInfo& Info)
{
    QStringList parts;
    // Only the largest fitting unit is shown: 125000 ms gives "2:05", 1500 gives "1.5 s", 300
    // gives "300 ms", and zero or less is left out.
    const int64_t ms = Info.DurationMs;
    if (ms >= 60000)
        parts << QStringLiteral("%1:%2").arg(ms / 60000).arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
    else if (ms >= 1000)
        parts << QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
    else if (ms > 0)
        parts << QStringLiteral("%1 ms").arg(ms);
    if (Info.SamplesPerSec > 0) parts << QStringLiteral("%1 Hz").arg(Info.SamplesPerSec);
    // Zero channels adds nothing, as does a zero rate or sample size.
    if (Info.Channels == 1)
        parts << QStringLiteral("mono");
    else if (Info.Channels == 2)
        parts << QStringLiteral("stereo");
    else if (Info.Channels > 2)
        parts << QStringLiteral("%1 channels").arg(Info.Channels);
    if (Info.BitsPerSample > 0) parts << QStringLiteral("%1-bit").arg(Info.BitsPerSample);
    const QString audio = QString::fromUtf8(SAudioCaption);
    // With nothing known the caption is plain "Audio"; otherwise it reads, for example, "Audio:
    // 2:05, 44100 Hz, stereo, 16-bit".
    return parts.isEmpty() ? audio : audio + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// Lets the stream-based signature checks run on a byte array. The array has to outlive the stream,
// which points at its data.
bool DataMatches(const QByteArray& Data, bool (*Signature)(TStream*))
{
    TCustomMemoryStream stream(Data.constData(), Data.size());
    return Signature(&stream);
}
} // namespace

// RIFF accepts any form. AVI needs "AVI " followed by a "LIST" chunk, and WAVE needs "WAVE"
// followed by its "fmt " chunk.
bool MediaSignatureRIFF(TStream* Data) { return MatchRiff(Data, nullptr); }
bool MediaSignatureAVI(TStream* Data) { return MatchRiff(Data, "AVI LIST"); }
bool MediaSignatureWAVE(TStream* Data) { return MatchRiff(Data, "WAVEfmt "); }

// Kinds

bool TVideoResourceItem::HandlesFile(const QString& Filename, TStream*) { return HasExtension(Filename, {".avi", ".wmv"}); }

TResourceItemGlyphHandle TVideoResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    // Only the item glyph is this kind's own; every other glyph kind comes from the base class.
    if (Kind == rgItem) return LoadResourceGlyph(QStringLiteral("RES_VIDEO_ITEM"), QStringLiteral("video.item"));
    return inherited::GetGlyph(Kind);
}

bool TAudioResourceItem::HandlesFile(const QString& Filename, TStream*) { return HasExtension(Filename, {".wav", ".wma"}); }

TResourceItemGlyphHandle TAudioResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgItem) return LoadResourceGlyph(QStringLiteral("RES_AUDIO_ITEM"), QStringLiteral("audio.item"));
    return inherited::GetGlyph(Kind);
}

// TMediaResourceItemView

TMediaResourceItemView::TMediaResourceItemView(QWidget* Parent)
    : TCustomResourceItemView(Parent), FMemoryFile(std::make_unique<TMediaPlayerMemoryFile>())
{
    // The counter is shared by all views, giving stream0.data, stream1.data and so on, so each
    // open view reads from a file of its own name.
    FMemoryFile->SetFileName(Format(QStringLiteral("stream%d.data"), {int(MemoryFileCounter)}));
    ++MemoryFileCounter; // wraps at 65536

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The error strip sits above the video and stays hidden until ShowError.
    const TViewErrorStrip strip =
        CreateViewErrorStrip(this, style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(22, 22), QString());
    PanelError = strip.Panel;
    LabelError = strip.Label;
    layout->addWidget(PanelError);

    // The video's place; the still picture and the tool bar are laid out by hand over it.
    PanelView = new QWidget(this);
    PanelView->setAutoFillBackground(true);
    QPalette palette = PanelView->palette();
    palette.setColor(QPalette::Window, QColor(0xE3, 0xE3, 0xE3)); // the light 3D face
    PanelView->setPalette(palette);
    layout->addWidget(PanelView, 1);

    // Holds the still frame of a stopped video; LoadView shows it only once a frame has been
    // decoded.
    ImageFrame = new QLabel(PanelView);
    ImageFrame->setAlignment(Qt::AlignCenter);
    ImageFrame->hide();

    ToolBarMedia = new QToolBar(PanelView);
    ToolBarMedia->setIconSize(QSize(16, 16));
    ActionPlay = ToolBarMedia->addAction(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Play"));
    ActionPause = ToolBarMedia->addAction(style()->standardIcon(QStyle::SP_MediaPause), QStringLiteral("Pause"));
    ActionStop = ToolBarMedia->addAction(style()->standardIcon(QStyle::SP_MediaStop), QStringLiteral("Stop"));
    ActionPlay->setToolTip(QStringLiteral("Play"));
    ActionPause->setToolTip(QStringLiteral("Pause"));
    ActionStop->setToolTip(QStringLiteral("Stop"));
    // Each action runs through GuardedCall, like the timer and the player's end notification.
    connect(ActionPlay, &QAction::triggered, this, [this] { GuardedCall([this] { ActionPlayExecute(); }); });
    connect(ActionPause, &QAction::triggered, this, [this] { GuardedCall([this] { ActionPauseExecute(); }); });
    connect(ActionStop, &QAction::triggered, this, [this] { GuardedCall([this] { ActionStopExecute(); }); });
    // Sized now so that LayoutPanelView can place the bar at the bottom right by its own size.
    ToolBarMedia->adjustSize();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setFixedHeight(10);
    ProgressBar1->setTextVisible(false);
    // A 0..0 range shows Qt's busy bar until LoadView learns the length.
    ProgressBar1->setRange(0, 0);
    layout->addWidget(ProgressBar1);

    Timer1 = new QTimer(this);
    // Each tick runs Timer1Timer, which moves the progress bar and may hide the tool bar.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { GuardedCall([this] { Timer1Timer(); }); });

    // Enter and Leave on the panel, the frame, the bar and each button all go to one counter.
    // Moving from the panel onto a button therefore still counts as the pointer being over the
    // video.
    PanelView->installEventFilter(this);
    ImageFrame->installEventFilter(this);
    ToolBarMedia->installEventFilter(this);
    for (QAction* action : {ActionPlay, ActionPause, ActionStop})
        if (QWidget* button = ToolBarMedia->widgetForAction(action)) button->installEventFilter(this);

    // The end of the media goes to MediaPlayerNotify for looping, and player errors go to the
    // error strip.
    FMediaPlayer = CreateMediaBackend();
    FMediaPlayer->OnEndOfMedia = [this] { GuardedCall([this] { MediaPlayerNotify(); }); };
    FMediaPlayer->OnError = [this](const QString& Message) { ShowError(Format(QString::fromUtf8(SMediaError), {Message})); };
    // With FOpen false every action starts disabled.
    UpdateActions();
}

TMediaResourceItemView::~TMediaResourceItemView()
{
    // The timer is stopped first so that no tick reaches a half-destroyed view. findChildren
    // searches recursively, so this also reaches the tool bar's buttons.
    Timer1->stop();
    for (QObject* watched : PanelView->findChildren<QObject*>()) watched->removeEventFilter(this);
    PanelView->removeEventFilter(this);
    // The player lets go of the memory file before the file goes.
    FMediaPlayer.reset();
}

// Only an open AVI shows video; WAVE and auto-selected media have no picture.
bool TMediaResourceItemView::UsesWindow() const { return FOpen && FDeviceType == dtAVIVideo; }

void TMediaResourceItemView::ShowError(const QString& Message)
{
    // The message keeps its carriage returns; the label breaks lines at line feeds.
    QString text = Message;
    LabelError->setText(text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
    PanelError->show();
}

void TMediaResourceItemView::LoadView()
{
    Timer1->stop();
    PanelError->hide();
    // The player is closed before the memory stream it reads is rewritten.
    FMediaPlayer->Close();
    FOpen = false;
    FWait = true;
    FInfo.reset();
    FStillPicture = QImage();
    ImageFrame->clear();
    ImageFrame->hide();
    ToolBarMedia->show();
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);

    // Without an item the view stays closed with all actions disabled.
    TCustomResourceItem* item = ResourceItem();
    if (item) {
        TMemoryStream stream;
        item->SaveToStream(stream);
        const QByteArray data = stream.ToByteArray();
        // The old contents are cleared before writing, and the stream is rewound so the player
        // reads from the start.
        FMemoryFile->MemoryStream().Clear();
        FMemoryFile->MemoryStream().Write(data.constData(), data.size());
        FMemoryFile->MemoryStream().SetPosition(0);
        // A copy is kept for extracting the still frame.
        FData = data;
        // AVI is checked first. WAVE data gives dtWaveAudio, while any other RIFF form or non-RIFF
        // data (such as .wma or .wmv) leaves the choice to the player.
        FDeviceType = DataMatches(data, MediaSignatureAVI)    ? dtAVIVideo
                      : DataMatches(data, MediaSignatureWAVE) ? dtWaveAudio
                                                              : dtAutoSelect;
        try {
            // Our own reading of the headers gives the caption, size and length, and stops damaged data
            // before the player sees it.
            FInfo = ReadRiffMedia(data);
            // FOpen is set only if both the header reading and Open succeed. Damaged headers throw
            // before the player is ever opened.
            FMediaPlayer->Open(FMemoryFile->FileName() + QLatin1Char('+'), FDeviceType, PanelView);
            FOpen = true;
        } catch (const EAssertionFailed&) {
            throw;
        } catch (const Exception& e) {
            ShowError(Format(QString::fromUtf8(SMediaError), {e.Message()}));
        }
        if (FOpen) {
            // The player's length wins when it is known, otherwise the header's duration is used.
            // Either is capped at INT32_MAX because the bar holds an int.
            const int64_t length = FMediaPlayer->Length() > 0 ? FMediaPlayer->Length() : FInfo->DurationMs;
            ProgressBar1->setRange(0, int(std::min<int64_t>(length, INT32_MAX)));
            // Only video gets a still frame; audio keeps the panel empty, with just the tool bar.
            if (UsesWindow()) {
                try {
                    ExtractVideoFrame();
                    ImageFrame->setPixmap(QPixmap::fromImage(FStillPicture));
                    ImageFrame->adjustSize();
                    ImageFrame->show();
                } catch (const EAVIError& e) {
                    // A codec we cannot decode may still play; a frame that does not decode is damage.
                    if (!dynamic_cast<const EAVINoDecompressor*>(&e)) ShowError(e.Message());
                }
            }
        }
    }
    // Run after the frame has been sized, so it is centred at its real size.
    LayoutPanelView();
    UpdateActions();
}

void TMediaResourceItemView::ExtractVideoFrame()
{
    // Cleared first, so a frame that throws leaves a null picture; the exception goes on to the
    // caller.
    FStillPicture = QImage();
    if (!FInfo) return;
        // The memory stream is rewound before and after, also when the frame does not decode.
    FMemoryFile->MemoryStream().SetPosition(0);
    const auto rewind = qScopeGuard([this] { FMemoryFile->MemoryStream().SetPosition(0); });
    FStillPicture = AviStillFrame(FData, *FInfo, 50);
}

// While a video's frame is still null, each Draw tries to extract it again.
void TMediaResourceItemView::Draw(QPainter& Canvas, const QRect& Rect)
{
    CheckLoaded();
    if (UsesWindow() && FStillPicture.isNull()) ExtractVideoFrame();
    if (!FStillPicture.isNull()) Canvas.drawImage(Rect, FStillPicture);
}

// Audio and unknown media return false. A video without header information reports 0x0 and still
// returns true.
bool TMediaResourceItemView::GetImageSize(QSize& Size)
{
    CheckLoaded();
    if (!UsesWindow()) return false;
    Size = FInfo ? QSize(FInfo->Width, FInfo->Height) : QSize(0, 0);
    return true;
}

QString TMediaResourceItemView::GetCaption()
{
    // Without an item the caption is "Media (audio/video)"; a failed load ends in "unknown media".
    if (!ResourceItem()) return QString::fromUtf8(SMediaCaption);
    CheckLoaded();
    if (UsesWindow()) {
        const QSize size = FInfo ? QSize(FInfo->Width, FInfo->Height) : QSize(0, 0);
        return Format(QString::fromUtf8(SVideoCaption), {size.width(), size.height()});
    }
    if (FOpen && FDeviceType == dtWaveAudio) return FInfo ? AudioCaption(*FInfo) : QString::fromUtf8(SAudioCaption);
    return QString::fromUtf8(SUnknownMedia);
}

void TMediaResourceItemView::UpdateActions()
{
    // A closed view counts as not ready. Play is allowed only when stopped, and Pause and Stop
    // only while playing or paused.
    const TMediaPlayerMode mode = FOpen ? FMediaPlayer->Mode() : mpNotReady;
    ActionPlay->setEnabled(mode == mpStopped);
    ActionPause->setEnabled(mode == mpPlaying || mode == mpPaused);
    ActionStop->setEnabled(mode == mpPlaying || mode == mpPaused);
}

void TMediaResourceItemView::ActionPlayExecute()
{
    if (FOpen && FMediaPlayer->Mode() == mpStopped) StartPlayback();
    UpdateActions();
}

void TMediaResourceItemView::ActionPauseExecute()
{
    if (!FOpen) return;
    // Pause toggles: a paused player resumes and a playing one pauses.
    if (FMediaPlayer->Mode() == mpPaused)
        ResumePlayback();
    else if (FMediaPlayer->Mode() == mpPlaying)
        PausePlayback();
    UpdateActions();
}

void TMediaResourceItemView::ActionStopExecute()
{
    const TMediaPlayerMode mode = FOpen ? FMediaPlayer->Mode() : mpNotReady;
    if (mode == mpPlaying || mode == mpPaused) StopPlayback();
    UpdateActions();
}

void TMediaResourceItemView::StartPlayback()
{
    // The frame is hidden because the player draws the video into PanelView. FWait is cleared
    // before Play so that the end of the media loops.
    ImageFrame->hide();
    Timer1->start();
    ProgressBar1->setValue(0);
    FMediaPlayer->SetPosition(0);
    FWait = false;
    CenterDisplay();
    FMediaPlayer->Play();
}

void TMediaResourceItemView::ResumePlayback()
{
    Timer1->start();
    FWait = false;
    CenterDisplay();
    FMediaPlayer->Resume();
}

void TMediaResourceItemView::PausePlayback()
{
    // FWait is set before pausing, so an end notification that arrives meanwhile does not restart
    // playback.
    FWait = true;
    FMediaPlayer->Pause();
    Timer1->stop();
}

void TMediaResourceItemView::StopPlayback()
{
    FWait = true;
    FMediaPlayer->Stop();
    // The bar is shown again because the timer may have hidden it during play, and the timer is
    // stopped so it cannot hide it again.
    ToolBarMedia->show();
    Timer1->stop();
    ProgressBar1->setValue(0);
}

void TMediaResourceItemView::MediaPlayerNotify()
{
    // Only the end of the media plays again; a stop or pause that ended playback stays.
    if (FWait || !FOpen) return;
    // Loops: rewound and played from the start, with the actions refreshed.
    FMediaPlayer->SetPosition(0);
    FMediaPlayer->Play();
    UpdateActions();
}

void TMediaResourceItemView::Timer1Timer()
{
    if (!FOpen) return;
    // The length may be known only once the player has read the media.
    const int64_t length = FMediaPlayer->Length();
    // Only a known, changed length resets the maximum; a length of 0 keeps the one LoadView set.
    if (length > 0 && length != ProgressBar1->maximum()) ProgressBar1->setMaximum(int(std::min<int64_t>(length, INT32_MAX)));
    // Clamped so a position past the estimated length fills the bar rather than exceeding its
    // maximum.
    ProgressBar1->setValue(int(std::clamp<int64_t>(FMediaPlayer->Position(), 0, ProgressBar1->maximum())));
    // The bar is hidden only while playing and only with the pointer outside every watched widget.
    if (FMouseCount == 0 && FMediaPlayer->Mode() == mpPlaying) ToolBarMedia->hide();
    UpdateActions();
}

void TMediaResourceItemView::FrameMouseEnter()
{
    // Post-increment: the bar reappears only on the move from 0 to 1.
    if (FMouseCount++ == 0 && ToolBarMedia->isHidden()) ToolBarMedia->show();
}

void TMediaResourceItemView::FrameMouseLeave()
{
    // Enter and leave can come unpaired when a control appears under the pointer: never below zero.
    if (FMouseCount > 0) --FMouseCount;
}

void TMediaResourceItemView::CenterDisplay()
{
    // Needs FInfo for the video's own size.
    if (UsesWindow() && FInfo) FMediaPlayer->CenterDisplay(FInfo->Width, FInfo->Height);
}

void TMediaResourceItemView::LayoutPanelView()
{
    const QSize area = PanelView->size();
    // A frame larger than the panel gets negative offsets and is cut equally on each side.
    ImageFrame->move((area.width() - ImageFrame->width()) / 2, (area.height() - ImageFrame->height()) / 2);
    ToolBarMedia->adjustSize();
    // Bottom right, raised so the still frame never covers it.
    ToolBarMedia->move(area.width() - ToolBarMedia->width(), area.height() - ToolBarMedia->height());
    ToolBarMedia->raise();
}

bool TMediaResourceItemView::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::Enter: FrameMouseEnter(); break;
    case QEvent::Leave: FrameMouseLeave(); break;
    case QEvent::Resize:
        // Only the panel's own resize lays out again; during play it also re-centres the video.
        if (Watched == PanelView) {
            LayoutPanelView();
            if (FOpen && FMediaPlayer->Mode() == mpPlaying) CenterDisplay();
        }
        break;
    default: break;
    }
    // Every event goes on to the base filter, whose result is returned.
    return TCustomResourceItemView::eventFilter(Watched, Event);
}

// TMediaResourceItemViewFactory

IResourceItemViewPtr TMediaResourceItemViewFactory::CreateView() { return std::make_shared<TMediaResourceItemView>(); }

void koResourceViewMedia_Initialize()
{
    // The factory is registered first, then each item kind followed by its file types, which load
    // only.
    TMediaResourceItemViewFactory::ClassInfo()->Register(255);
    TVideoResourceItem::ClassInfo()->Register(255);
    TVideoResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("avi"), QStringLiteral("Video files"), {fcLoad}, 255);
    TVideoResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("wmv"), QStringLiteral("Video files"), {fcLoad}, 255);
    TAudioResourceItem::ClassInfo()->Register(255);
    TAudioResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("wav"), QStringLiteral("Audio files"), {fcLoad}, 255);
    TAudioResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("wma"), QStringLiteral("Audio files"), {fcLoad}, 255);
}

void koResourceViewMedia_Finalize()
{
    // Unregistration mirrors Initialize: the factory first, then both item kinds.
    TMediaResourceItemViewFactory::ClassInfo()->Unregister();
    TAudioResourceItem::ClassInfo()->Unregister();
    TVideoResourceItem::ClassInfo()->Unregister();
}
