/*
 * Tests the media resource view and its video and audio item kinds against a fake player that the
 * backend factory hands out. SetUp installs a factory that makes TFakeMediaBackend, and TearDown
 * puts the previous factory back. Each test loads bytes into an item through a memory stream, then
 * shows the item in a view: SetResourceItem first, then GetControl. It then inspects the fake
 * through the view's MediaPlayer(). The fake reads the view's memory file as a real player would
 * and records opens, plays, device and mode, while tests call Finish to report the end of the
 * media.
 */
#include "MediaFixtures.h"
#include "platform/PEImage.h"
#include "platform/Streams.h"
#include "views/koResourceViewMedia.h"

#include <QAction>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace media_view_test {
// A player that does what it is told at once and records it; tests send the end of the media.
class TFakeMediaBackend : public IMediaBackend {
public:
    static inline TFakeMediaBackend* Last = nullptr;
    TFakeMediaBackend() { Last = this; }
    ~TFakeMediaBackend() override
    {
        // Clears Last only while it still points here, so destroying an older fake does not wipe
        // the pointer to a newer one.
        if (Last == this) Last = nullptr;
    }

    // Opens is counted before any failure, so a test can tell whether the view reached the player
    // at all. A damaged header must leave it at 0.
    void Open(const QString& PlayerFileName, TMediaDeviceType DeviceType, QWidget*) override
    {
        ++Opens;
        // Throwing here leaves Device at dtAutoSelect, which the refused-media test checks.
        if (!OpenError.isEmpty()) throw Exception(OpenError);
        // Read as the real player does: through the memory file the name stands for.
        TMediaPlayerMemoryIO device(PlayerFileName);
        // A name with no memory file behind it fails to open and surfaces as an Exception carrying
        // the device's message.
        if (!device.open(QIODevice::ReadOnly)) throw Exception(device.errorString());
        Bytes = device.readAll();
        Device = DeviceType;
        // A successful open leaves the player stopped, which is the ready state from which the
        // view enables Play.
        FMode = mpStopped;
    }
    void Close() override { FMode = mpNotReady; }
    void Play() override
    {
        // Each Play is counted, including the replay the view starts at the end of the media, so
        // one Finish during playback makes the count 2.
        ++Plays;
        FMode = mpPlaying;
    }
    void Pause() override { FMode = mpPaused; }
    void Resume() override { FMode = mpPlaying; }
    void Stop() override { FMode = mpStopped; }
    int64_t Position() const override { return FPosition; }
    void SetPosition(int64_t Value) override { FPosition = Value; }
    // Length is always 0, so the view cannot take the progress maximum from the player. The value
    // of 100 that CaptionsAndOpenFailures checks must come from the WAVE header.
    int64_t Length() const override { return 0; }
    TMediaPlayerMode Mode() const override { return FMode; }
    void CenterDisplay(int, int) override {}

    // The media played to its end: the player stops there.
    void Finish()
    {
        // The mode becomes stopped before OnEndOfMedia fires, so the handler sees a finished
        // player. Its choice to replay or not depends on the view's own state.
        FMode = mpStopped;
        if (OnEndOfMedia) OnEndOfMedia();
    }

    // Static so a test can set it before the view creates its player; SetUp clears it so one
    // test's failure does not leak into the next.
    static inline QString OpenError;
    int Opens = 0;
    int Plays = 0;
    QByteArray Bytes;
    TMediaDeviceType Device = dtAutoSelect;
    // Public so tests can place the position or force a mode without going through the view.
    int64_t FPosition = 0;
    TMediaPlayerMode FMode = mpNotReady;
};

void Load(TCustomResourceItem& Item, const QByteArray& Data)
{
    // The stream is rewound to 0 after writing, so LoadFromStream reads all Size() bytes from the
    // first one.
    TMemoryStream stream;
    stream.WriteBytes(Data);
    stream.SetPosition(0);
    Item.LoadFromStream(stream, stream.Size());
}

bool Matches(bool (*Signature)(TStream*), const QByteArray& Data)
{
    // Wraps Data in a byte stream so each signature test sees it from the start.
    TBytesStream stream(Data);
    return Signature(&stream);
}

void Send(QWidget* Widget, QEvent::Type Type)
{
    // Any type other than Enter is sent as a plain Leave. An Enter needs a QEnterEvent with
    // positions, here all (1, 1).
    if (Type == QEvent::Enter) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(Widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(Widget, &leave);
    }
}

class MediaView : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFakeMediaBackend::OpenError.clear();
        // The previous factory is kept so TearDown can restore it. Every view made during the test
        // gets its own fresh fake.
        FPrevious = SetMediaBackendFactory([] { return std::make_unique<TFakeMediaBackend>(); });
    }
    void TearDown() override { SetMediaBackendFactory(FPrevious); }

    static std::unique_ptr<TMediaResourceItemView> Show(TCustomResourceItem* Item)
    {
        // After Show returns, the player has already been opened, which the tests rely on when
        // they read Device and Bytes at once.
        auto view = std::make_unique<TMediaResourceItemView>();
        view->resize(300, 200);
        view->SetResourceItem(Item);
        view->GetControl();
        return view;
    }
    static TFakeMediaBackend* Player(TMediaResourceItemView& View)
    {
        // The cast holds only for players made by the factory installed in SetUp.
        return static_cast<TFakeMediaBackend*>(View.MediaPlayer());
    }

private:
    TMediaBackendFactory FPrevious;
};

TAviFixture SmallVideo()
{
    TAviFixture avi;
    // Each 8-bit frame is 4x2 = 8 one-byte palette indexes. Frame 0 is all index 0, the first
    // colour, and frame 1 is all index 1, qRgb(0x10, 0xC0, 0x30). With two frames, the halfway
    // still is frame 1.
    avi.Width = 4, avi.Height = 2, avi.Bits = 8, avi.Palette = {qRgb(0xE0, 0x10, 0x20), qRgb(0x10, 0xC0, 0x30)};
    avi.Frames = {QByteArray(8, 0), QByteArray(8, 1)};
    return avi;
}

TEST(MediaKinds, SignaturesAndFileTypes)
{
    const QByteArray avi = AviFile(SmallVideo());
    const QByteArray wave = WaveFile(8000, 1, 8, 16);
    // A RIFF form other than AVI or WAVE, so only the RIFF checks accept it.
    const QByteArray midi = MediaChunk("RIFF", QByteArray("RMIDdata", 8) + QByteArray(8, 0));
    // What a WMV or WMA file starts with: no RIFF.
    const QByteArray asf = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
    struct TCase {
        const char* Name;
        QByteArray Data;
        bool Riff, Avi, Wave;
    } cases[] = {
        {"AVI", avi, true, true, false},
        {"WAVE", wave, true, false, true},
        {"another RIFF form", midi, true, false, false},
        {"RIFF header alone", QByteArray("RIFF\x04\0\0\0", 8), true, false, false},
        {"shorter than 8 bytes", QByteArray("RIFF\x04\0\0", 7), false, false, false},
        {"ASF", asf, false, false, false},
        {"empty", QByteArray(), false, false, false},
    };
    // Each case is checked twice: by the raw signature functions and by the Handles of the three
    // kinds, with empty idents. The view factory follows RIFF, video follows AVI and audio follows
    // WAVE. So 8 bytes of bare header pass the view factory, while 7 bytes do not.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Matches(MediaSignatureRIFF, c.Data), c.Riff);
        EXPECT_EQ(Matches(MediaSignatureAVI, c.Data), c.Avi);
        EXPECT_EQ(Matches(MediaSignatureWAVE, c.Data), c.Wave);
        TBytesStream stream(c.Data);
        const TResourceIdent none;
        EXPECT_EQ(TMediaResourceItemViewFactory::Handles(none, none, &stream), c.Riff);
        EXPECT_EQ(TVideoResourceItem::Handles(none, none, &stream), c.Avi);
        EXPECT_EQ(TAudioResourceItem::Handles(none, none, &stream), c.Wave);
    }
    // Files are taken by their extension, whatever they hold.
    EXPECT_TRUE(TVideoResourceItem::HandlesFile(QStringLiteral("clip.AVI"), nullptr));
    // Extension matching ignores case: "clip.AVI" and "song.Wav" are accepted just as the
    // lower-case names are.
    EXPECT_TRUE(TVideoResourceItem::HandlesFile(QStringLiteral("clip.wmv"), nullptr));
    EXPECT_FALSE(TVideoResourceItem::HandlesFile(QStringLiteral("clip.wav"), nullptr));
    EXPECT_TRUE(TAudioResourceItem::HandlesFile(QStringLiteral("song.Wav"), nullptr));
    EXPECT_TRUE(TAudioResourceItem::HandlesFile(QStringLiteral("song.WMA"), nullptr));
    EXPECT_FALSE(TAudioResourceItem::HandlesFile(QStringLiteral("song.mp3"), nullptr));
    EXPECT_EQ(TVideoResourceItem::ClassInfo()->ResourceTypeName(), QStringLiteral("Video"));
    EXPECT_EQ(TAudioResourceItem::ClassInfo()->ResourceTypeName(), QStringLiteral("Music"));
}

TEST_F(MediaView, VideoShowsItsSizeAndStillFrame)
{
    TVideoResourceItem item(TResourceIdent(QStringLiteral("1")));
    const QByteArray data = AviFile(SmallVideo());
    Load(item, data);
    auto view = Show(&item);
    TFakeMediaBackend* player = Player(*view);
    EXPECT_EQ(player->Device, dtAVIVideo);
    // The player read the item's bytes from memory.
    EXPECT_EQ(player->Bytes, data);
    // The caption takes width and height from the AVI header: 4x2.
    EXPECT_EQ(view->GetCaption(), QStringLiteral("Video: 4x2"));
    QSize size;
    ASSERT_TRUE(view->GetImageSize(size));
    EXPECT_EQ(size, QSize(4, 2));
    EXPECT_TRUE(view->PanelError->isHidden());
    // The frame halfway: the second one, all green.
    ASSERT_FALSE(view->StillPicture().isNull());
    EXPECT_EQ(view->StillPicture().pixel(0, 0), qRgb(0x10, 0xC0, 0x30));
    EXPECT_FALSE(view->ImageFrame->isHidden());

    // The canvas is twice the video in each direction. The bottom-right pixel (7, 3) taking the
    // frame colour shows the still is drawn over the whole rect.
    QImage canvas(8, 4, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        view->Draw(painter, QRect(0, 0, 8, 4));
    }
    EXPECT_EQ(canvas.pixel(7, 3), qRgb(0x10, 0xC0, 0x30));

    // Playing hides the still picture.
    view->ActionPlayExecute();
    EXPECT_TRUE(view->ImageFrame->isHidden());
}

TEST_F(MediaView, CaptionsAndOpenFailures)
{
    // With no item, the view falls back to its generic caption.
    auto empty = std::make_unique<TMediaResourceItemView>();
    EXPECT_EQ(empty->GetCaption(), QStringLiteral("Media (audio/video)"));

    TAudioResourceItem audio(TResourceIdent(QStringLiteral("1")));
    Load(audio, WaveFile(8000, 1, 8, 800));
    auto view = Show(&audio);
    // Mono 8-bit at 8000 Hz is 8000 bytes a second, so 800 data bytes make 100 ms.
    EXPECT_EQ(view->GetCaption(), QStringLiteral("Audio: 100 ms, 8000 Hz, mono, 8-bit"));
    EXPECT_EQ(Player(*view)->Device, dtWaveAudio);
    QSize size;
    EXPECT_FALSE(view->GetImageSize(size));
    EXPECT_EQ(view->ProgressBar1->maximum(), 100); // 800 bytes at 8000 a second

    // A device that refuses the media: the message in the view, nothing to play.
    TFakeMediaBackend::OpenError = QStringLiteral("No device takes it");
    // A generic item holding a RIFF that is neither AVI nor WAVE gets no particular device. With
    // OpenError set, the fake throws after counting the open.
    TResourceItemGeneric other(TResourceIdent(QStringLiteral("2")));
    Load(other, MediaChunk("RIFF", QByteArray("RMIDdata", 8) + QByteArray(8, 0)));
    auto refused = Show(&other);
    EXPECT_EQ(Player(*refused)->Device, dtAutoSelect);
    EXPECT_FALSE(refused->PanelError->isHidden());
    EXPECT_EQ(refused->LabelError->text(),
              QStringLiteral("The media resource could not be played.\n\nNo device takes it"));
    // After a failed open, the caption falls back to "unknown media" and Play stays disabled.
    EXPECT_EQ(refused->GetCaption(), QStringLiteral("unknown media"));
    EXPECT_FALSE(refused->ActionPlay->isEnabled());

    // Damaged headers stop before the player: the reader's message in the view.
    TFakeMediaBackend::OpenError.clear();
    QByteArray damaged = AviFile(SmallVideo());
    // Overwriting byte 18 makes the reader reject the file at its LIST chunk, before any player is
    // opened.
    damaged[18] = char(0x7F);
    TVideoResourceItem video(TResourceIdent(QStringLiteral("3")));
    Load(video, damaged);
    auto broken = Show(&video);
    EXPECT_EQ(Player(*broken)->Opens, 0);
    EXPECT_TRUE(broken->LabelError->text().startsWith(QStringLiteral("The media resource could not be played.\n\nThe chunk \"LIST\"")))
        << broken->LabelError->text().toStdString();
    EXPECT_EQ(broken->GetCaption(), QStringLiteral("unknown media"));
}

TEST_F(MediaView, AudioCaptionTellsLengthRateChannelsAndSampleSize)
{
    // Lengths traced: stereo 16-bit at 44100 Hz is 176400 bytes a second, so 264600 bytes make 1.5
    // s. Three channels of 8-bit at 8000 Hz is 24000 bytes a second, so 65 s is shown as 1:05.
    // With no data bytes, the length is left out.
    const struct {
        QByteArray Data;
        const char* Caption;
    } cases[] = {
        {WaveFile(44100, 2, 16, 44100 * 4 * 3 / 2), "Audio: 1.5 s, 44100 Hz, stereo, 16-bit"},
        {WaveFile(8000, 3, 8, 8000 * 3 * 65), "Audio: 1:05, 8000 Hz, 3 channels, 8-bit"},
        {WaveFile(11025, 1, 8, 0), "Audio: 11025 Hz, mono, 8-bit"},
        // A format chunk of zeros tells nothing.
        {WaveFile(0, 0, 0, 0), "Audio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        TAudioResourceItem audio(TResourceIdent(QStringLiteral("1")));
        Load(audio, c.Data);
        auto view = Show(&audio);
        EXPECT_EQ(view->GetCaption(), QString::fromLatin1(c.Caption));
    }
}

TEST_F(MediaView, PlaybackRepeatsOnlyAtTheEndOfTheMedia)
{
    TAudioResourceItem audio(TResourceIdent(QStringLiteral("1")));
    Load(audio, WaveFile(8000, 1, 8, 8000));
    auto view = Show(&audio);
    TFakeMediaBackend* player = Player(*view);
    // Before anything plays, only Play is enabled.
    EXPECT_TRUE(view->ActionPlay->isEnabled());
    EXPECT_FALSE(view->ActionPause->isEnabled());
    EXPECT_FALSE(view->ActionStop->isEnabled());

    view->ActionPlayExecute();
    EXPECT_EQ(player->Mode(), mpPlaying);
    // The timer runs only during playback; pausing and stopping both halt it.
    EXPECT_TRUE(view->Timer1->isActive());
    EXPECT_FALSE(view->ActionPlay->isEnabled());
    EXPECT_TRUE(view->ActionPause->isEnabled() && view->ActionStop->isEnabled());

    // The end of the media plays it again from the start.
    player->FPosition = 900;
    player->Finish();
    EXPECT_EQ(player->Mode(), mpPlaying);
    EXPECT_EQ(player->Plays, 2);
    EXPECT_EQ(player->Position(), 0);

    // Paused: an end reported now plays nothing; Pause again resumes.
    view->ActionPauseExecute();
    EXPECT_EQ(player->Mode(), mpPaused);
    EXPECT_FALSE(view->Timer1->isActive());
    player->Finish();
    EXPECT_EQ(player->Plays, 2);
    // Finish left the fake stopped; putting it back to paused lets the second Pause act as a
    // resume.
    player->FMode = mpPaused;
    view->ActionPauseExecute();
    EXPECT_EQ(player->Mode(), mpPlaying);
    EXPECT_TRUE(view->Timer1->isActive());

    // Stop shows the tool bar, rewinds the progress and stays stopped.
    player->FPosition = 500;
    // One timer tick copies the player's position into the progress bar.
    view->Timer1Timer();
    EXPECT_EQ(view->ProgressBar1->value(), 500);
    EXPECT_TRUE(view->ToolBarMedia->isHidden()); // the pointer is elsewhere
    view->ActionStopExecute();
    EXPECT_EQ(player->Mode(), mpStopped);
    // Stopping shows the tool bar even though the pointer is outside.
    EXPECT_FALSE(view->ToolBarMedia->isHidden());
    EXPECT_EQ(view->ProgressBar1->value(), 0);
    EXPECT_FALSE(view->Timer1->isActive());
    // An end reported after Stop starts nothing: Plays stays at 2.
    player->Finish();
    EXPECT_EQ(player->Plays, 2);
    EXPECT_TRUE(view->ActionPlay->isEnabled());
}

TEST_F(MediaView, ToolBarFollowsThePointer)
{
    TAudioResourceItem audio(TResourceIdent(QStringLiteral("1")));
    Load(audio, WaveFile(8000, 1, 8, 8000));
    auto view = Show(&audio);
    // Playback comes first because the timer hides the tool bar only while media plays and the
    // pointer is away.
    view->ActionPlayExecute();

    // Into the panel, on into a button (the panel is still under the pointer), back out of both.
    Send(view->PanelView, QEvent::Enter);
    Send(view->ToolBarMedia, QEvent::Enter);
    // Enters nest: panel, then tool bar, gives 2. The bar stays shown while the count is above
    // zero.
    EXPECT_EQ(view->MouseCount(), 2);
    view->Timer1Timer();
    EXPECT_FALSE(view->ToolBarMedia->isHidden());
    Send(view->ToolBarMedia, QEvent::Leave);
    Send(view->PanelView, QEvent::Leave);
    // After both leaves the count is back to 0, so the next tick hides the bar.
    view->Timer1Timer();
    EXPECT_TRUE(view->ToolBarMedia->isHidden());
    // An unpaired leave never counts below zero, so the next enter shows the bar.
    Send(view->PanelView, QEvent::Leave);
    EXPECT_EQ(view->MouseCount(), 0);
    Send(view->PanelView, QEvent::Enter);
    // An enter shows the bar at once, without waiting for a timer tick.
    EXPECT_FALSE(view->ToolBarMedia->isHidden());
}

TEST_F(MediaView, EveryViewHasItsOwnMemoryFile)
{
    auto first = std::make_unique<TMediaResourceItemView>();
    auto second = std::make_unique<TMediaResourceItemView>();
    const QString a = first->MemoryFileName(), b = second->MemoryFileName();
    ASSERT_TRUE(a.startsWith(QStringLiteral("stream")) && a.endsWith(QStringLiteral(".data")));
    // The number sits between the 6-character prefix "stream" and the 5-character suffix ".data".
    // The next view takes n + 1, wrapping to 0 after 65535.
    const int n = a.mid(6, a.size() - 11).toInt();
    EXPECT_EQ(b, QStringLiteral("stream%1.data").arg((n + 1) % 65536));
    TMediaPlayerMemoryExtension* extension = TMediaPlayerMemoryExtension::FindExtension(QStringLiteral("DATA"));
    ASSERT_NE(extension, nullptr);
    // The extension holds one file for each live view.
    EXPECT_EQ(extension->Count(), 2);
    // Closing the first leaves the second readable.
    first.reset();
    ASSERT_EQ(TMediaPlayerMemoryExtension::FindExtension(QStringLiteral("DATA")), extension);
    EXPECT_EQ(extension->Count(), 1);
    EXPECT_EQ(extension->FindFile(b)->FileName(), b);
    second.reset();
    // Once the last view is gone, the extension is no longer registered.
    EXPECT_EQ(TMediaPlayerMemoryExtension::FindExtension(QStringLiteral("DATA")), nullptr);
}

TEST_F(MediaView, ReloadsWhenTheItemChanges)
{
    TResourceItemGeneric item(TResourceIdent(QStringLiteral("1")));
    Load(item, WaveFile(8000, 1, 8, 800));
    auto view = Show(&item);
    EXPECT_EQ(view->GetCaption(), QStringLiteral("Audio: 100 ms, 8000 Hz, mono, 8-bit"));
    const QByteArray avi = AviFile(SmallVideo());
    Load(item, avi);
    // The change notification makes the view read the item again: the caption turns to video and
    // the player receives the new AVI bytes.
    view->ResourceItemNotification(&item, rnChanged);
    EXPECT_EQ(view->GetCaption(), QStringLiteral("Video: 4x2"));
    EXPECT_EQ(Player(*view)->Bytes, avi);
}

TEST_F(MediaView, WineShell32VideoInterop)
{
    // Uses a real AVI resource from an installed system DLL when one is there; otherwise the test
    // is skipped.
    QFile file(QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll"));
    if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "wine64 is not installed";
    QByteArray data;
    for (const TPEResource& r : TPEImage(file.readAll()).Resources())
        if (r.Type == QStringLiteral("AVI") && data.isEmpty()) data = r.Data;
    ASSERT_FALSE(data.isEmpty());
    TVideoResourceItem item(TResourceIdent(QStringLiteral("150")));
    Load(item, data);
    auto view = Show(&item);
    // That resource's header gives 80x50, for both the caption and the still picture.
    EXPECT_EQ(view->GetCaption(), QStringLiteral("Video: 80x50"));
    EXPECT_EQ(view->StillPicture().size(), QSize(80, 50));
    EXPECT_TRUE(view->PanelError->isHidden());
}

} // namespace media_view_test
