// The combo target: which drags its Formats and its accept event let in, what a drop reads, the Qt
// bridge's files, links and pictures arriving through it, and the transfer on a worker thread.
#include "DropFilesTesting.h"
#include "dragdrop/DropComboTarget.h"
#include "dragdrop/MimeDataObject.h"
#include "dragdrop/QtDropBridge.h"

#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>

#include <functional>

namespace drop_combo_target_test {

// Makes screen and client coordinates identical and the client area a 100 by 100 square at the
// origin, so the QPoint(5, 5) used by every drag in these tests falls inside the target.
class TScreenControl : public TDropTargetControl {
public:
    QPoint ScreenToClient(const QPoint& p) const override { return p; }
    QPoint ClientToScreen(const QPoint& p) const override { return p; }
    TRect ClientRect() const override { return TRect(0, 0, 100, 100); }
    bool ContainsControl(const TDropTargetControl*) const override { return false; }
    bool ContainsScreenPoint(const QPoint& p) const override { return QRect(0, 0, 100, 100).contains(p); }
};

// Exposes the protected ClearData so the worker-thread test can call it directly and check that it
// throws while a transfer is running.
class TTestComboTarget : public TDropComboTarget {
public:
    using TDropComboTarget::ClearData;
};

// Each name goes in as UTF-16 with its own zero character. The Le16(0) after the last one ends the
// list, giving the double zero that a CF_HDROP name list needs. For {"/a"} the names are
// "/\0a\0\0\0" followed by "\0\0".
QByteArray FilesBlock(const QStringList& Files)
{
    QByteArray names;
    for (const QString& f : Files) names += Utf16Bytes(f);
    return DropFilesBlock(names + Le16(0), true);
}

// Copies the target's strings into a QStringList so that EXPECT_EQ can compare and print them.
QStringList ListOf(const TUnicodeStrings& Strings)
{
    QStringList list;
    Strings.AssignTo(list);
    return list;
}

// Each test gets freshly reset drag-and-drop state and a new target registered on the screen
// control. The default OnDrop copies the files, the text and the bitmap width while the handler
// runs, because the target clears its data once the drop has been handled. DroppedWidth starts at
// -1 so that "no picture read" can be told apart from any real width.
class ComboTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAllDragDrop();
        Target = std::make_unique<TTestComboTarget>();
        Target->Register(&Control);
        Target->OnDrop = [this](QObject*, TShiftState, QPoint&, uint32_t&) {
            DroppedFiles = ListOf(Target->Files());
            DroppedText = Target->Text();
            DroppedWidth = Target->Bitmap().Width();
        };
    }
    void TearDown() override { Target.reset(); }
    // Enter and drop; the drop's answer, or the enter's when it was refused.
    HRESULT DropData(IDataObjectPtr Data, uint32_t& Effect)
    {
        // Copy and link are both offered. If DragEnter turns the effect down to DROPEFFECT_NONE,
        // the drop is skipped and the enter's result is returned. Otherwise the effect is offered
        // again, because DragEnter has overwritten it.
        Effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
        const HRESULT entered = Target->DragEnter(Data, 0, QPoint(5, 5), Effect);
        if (Effect == DROPEFFECT_NONE) return entered;
        Effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
        return Target->Drop(Data, 0, QPoint(5, 5), Effect);
    }

    TScreenControl Control;
    std::unique_ptr<TTestComboTarget> Target;
    QStringList DroppedFiles;
    QString DroppedText;
    int DroppedWidth = -1;
};

// Text on its own does not match the editor's kinds (file and bitmap). The same text accompanied
// by files is accepted because of the files. An empty set of kinds refuses everything, even text
// with files.
TEST_F(ComboTarget, FormatsDecideWhatIsAccepted)
{
    auto text = std::make_shared<TMemoryDataObject>();
    text->Add(CF_UNICODETEXT, Utf16Bytes("words"));
    auto textAndFiles = std::make_shared<TMemoryDataObject>();
    textAndFiles->Add(CF_UNICODETEXT, Utf16Bytes("words"));
    textAndFiles->Add(CF_HDROP, FilesBlock({"/pictures/a.png", "/pictures/b.png"}));
    const struct {
        const char* Case;
        TComboFormatTypes Formats;
        IDataObjectPtr Data;
        bool Accepted;
    } cases[] = {
        {"nothing switched on", {}, textAndFiles, false},
        {"text for the editor's kinds", {mfFile, mfBitmap}, text, false},
        {"text and files for the editor's kinds", {mfFile, mfBitmap}, textAndFiles, true},
        {"text for every kind", {mfText, mfFile, mfURL, mfBitmap, mfMetaFile, mfData}, text, true},
    };
    for (const auto& c : cases) {
        Target->SetFormats(c.Formats);
        // The effect is reset for each case because DragEnter writes its answer into it, and
        // DragLeave ends the drag so that every case starts a fresh one.
        uint32_t effect = DROPEFFECT_COPY;
        EXPECT_EQ(Target->DragEnter(c.Data, 0, QPoint(5, 5), effect), S_OK) << c.Case;
        EXPECT_EQ(effect != DROPEFFECT_NONE, c.Accepted) << c.Case;
        Target->DragLeave();
    }
    // Accepted with the editor's kinds: the files are read, the text is not.
    Target->SetFormats({mfFile, mfBitmap});
    // Of copy and link, the drop answers with copy. Only the files are read, because mfText is not
    // switched on.
    uint32_t effect = 0;
    EXPECT_EQ(DropData(textAndFiles, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(DroppedFiles, QStringList({"/pictures/a.png", "/pictures/b.png"}));
    EXPECT_TRUE(DroppedText.isEmpty());
    // Cleared once the drop has been handled.
    EXPECT_EQ(Target->Files().Count(), 0);
}

TEST_F(ComboTarget, AcceptEventAndApplicationFormats)
{
    auto bitmapOnly = std::make_shared<TMemoryDataObject>();
    // A bottom-up DIB with one pixel. The header is 40 bytes: size, width 1, height 1, one plane
    // and 24 bits per pixel make 16 bytes, and the 24 zero bytes fill the rest. Then comes one
    // pixel row of 3 bytes, padded to 4.
    bitmapOnly->Add(CF_DIB, Le32(40) + Le32(1) + Le32(1) + Le16(1) + Le16(24) + QByteArray(24, '\0') + QByteArray(4, '\0'),
                    TYMED_HGLOBAL);
    // Refusing the bitmap format leaves this data with nothing acceptable, so the enter answers
    // DROPEFFECT_NONE. Once the handler is removed, the same data drops and reports a width of 1.
    Target->OnAcceptFormat = [](QObject*, TCustomDataFormat* Format, bool& Accept) {
        if (dynamic_cast<TBitmapDataFormat*>(Format)) Accept = false;
    };
    uint32_t effect = DROPEFFECT_COPY;
    Target->DragEnter(bitmapOnly, 0, QPoint(5, 5), effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    Target->DragLeave();
    Target->OnAcceptFormat = nullptr;
    EXPECT_EQ(DropData(bitmapOnly, effect), S_OK);
    EXPECT_EQ(DroppedWidth, 1);

    // A data format the application adds reads only with mfCustom.
    auto* shellItems = new TPIDLDataFormat(Target.get());
    auto items = std::make_shared<TMemoryDataObject>();
    // Writes a Shell IDList Array block for two names using the clipboard format's own GetSize and
    // WriteData, then offers it as the only format.
    TPIDLClipboardFormat array;
    array.Filenames().Assign(QStringList{QStringLiteral("/a/x"), QStringLiteral("/a/y")});
    QByteArray block(array.GetSize(), '\0');
    array.WriteData(block.data(), int32_t(block.size()));
    items->Add(RegisterClipboardFormat(QStringLiteral("Shell IDList Array")), block);
    int custom = -1;
    Target->OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) { custom = shellItems->PIDLs().Count(); };
    // With only mfText switched on, nothing in the data matches, so the drag is refused and OnDrop
    // never runs; custom stays at -1.
    Target->SetFormats({mfText});
    DropData(items, effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(custom, -1);
    // Adding mfCustom lets the application's format read the array. OnDrop then sees the item
    // count that the format reads from the block, 3 here.
    Target->SetFormats({mfText, mfCustom});
    EXPECT_EQ(DropData(items, effect), S_OK);
    EXPECT_EQ(custom, 3);
}

// --- the Qt bridge ---

class ComboBridge : public ComboTarget {
protected:
    // Moves the target from the screen control to a real, shown widget through TWidgetDropControl,
    // so that Qt's drag events sent to the widget reach the target.
    void SetUp() override
    {
        ComboTarget::SetUp();
        Target->Unregister();
        Widget.resize(100, 100);
        Widget.show();
        Target->Register(TWidgetDropControl::Of(&Widget));
    }
    // A drop of the MIME data on the widget, as Qt delivers it; the action taken.
    Qt::DropAction Drop(QMimeData& Data)
    {
        // Both events go through sendEvent and are handled before it returns. If the drop event is
        // left unaccepted, the result is IgnoreAction, whatever action the event carries.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::LinkAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Widget, &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction | Qt::LinkAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Widget, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
    QWidget Widget;
};

TEST_F(ComboBridge, FilesLinksAndPicturesArrive)
{
    Target->SetFormats({mfFile, mfBitmap});
    {
        QMimeData files;
        // Local file URLs arrive as plain paths in the target's Files.
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/two.bmp"))});
        EXPECT_EQ(Drop(files), Qt::CopyAction);
        EXPECT_EQ(DroppedFiles, QStringList({"/tmp/one.png", "/tmp/two.bmp"}));
    }
    {
        // A 3 by 2 picture offered only as PNG bytes; the width seen in OnDrop shows it was
        // decoded.
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QMimeData picture;
        picture.setData(QStringLiteral("image/png"), png);
        DroppedWidth = -1;
        EXPECT_EQ(Drop(picture), Qt::CopyAction);
        EXPECT_EQ(DroppedWidth, 3);
    }
    {
        // Text only: the editor's kinds refuse it.
        QMimeData text;
        text.setText(QStringLiteral("words"));
        EXPECT_EQ(Drop(text), Qt::IgnoreAction);
    }
    // A browser's link: the link with its title, through the shortcut it is offered as; browsers send
    // the bare URI list too, which must not win over the titled link.
    for (const bool uriList : {false, true}) {
        Target->SetFormats({mfURL});
        // A text/x-moz-url block holds the URL, a newline and the title in UTF-16, here without a
        // terminator. With uriList set, a bare URI list is offered as well, and URL and Title must
        // still come from the titled link.
        QString link = QStringLiteral("https://example.org/page\nExample page");
        QMimeData browser;
        if (uriList) browser.setUrls({QUrl(QStringLiteral("https://example.org/page"))});
        browser.setData(QStringLiteral("text/x-moz-url"), Utf16Bytes(link, false));
        QByteArray url;
        QString title;
        Target->OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) {
            url = Target->URL();
            title = Target->Title();
        };
        EXPECT_EQ(Drop(browser), Qt::CopyAction) << uriList;
        EXPECT_EQ(url, QByteArray("https://example.org/page")) << uriList;
        EXPECT_EQ(title, QStringLiteral("Example page")) << uriList;
    }
}

TEST_F(ComboBridge, PicturesKeepTheirAlphaEvenWhenFullyTransparent)
{
    Target->SetFormats({mfBitmap});
    const struct {
        const char* Case;
        int Alpha;
    } cases[] = {{"transparent", 0}, {"translucent", 77}, {"opaque", 255}};
    // Each alpha level is encoded as PNG and dropped. The colour is compared only when alpha is
    // non-zero; at zero, only the alpha itself must come through.
    for (const auto& c : cases) {
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, c.Alpha));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QMimeData picture;
        picture.setData(QStringLiteral("image/png"), png);
        QImage dropped;
        Target->OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) { dropped = Target->Bitmap().ToQImage(); };
        EXPECT_EQ(Drop(picture), Qt::CopyAction) << c.Case;
        ASSERT_EQ(dropped.size(), QSize(3, 2)) << c.Case;
        EXPECT_EQ(qAlpha(dropped.pixel(2, 1)), c.Alpha) << c.Case;
        if (c.Alpha != 0) EXPECT_EQ(qRed(dropped.pixel(0, 0)), 10) << c.Case;
    }
}

TEST_F(ComboBridge, FileManagersCutMarkerIsThePreferredEffect)
{
    const struct {
        const char* Type;
        QByteArray Bytes;
        uint32_t Effect;
    } cases[] = {
        {"x-special/gnome-copied-files", "cut\nfile:///tmp/a.png", DROPEFFECT_MOVE},
        {"x-special/gnome-copied-files", "copy\nfile:///tmp/a.png", DROPEFFECT_COPY},
        {"application/x-kde-cutselection", "1", DROPEFFECT_MOVE},
    };
    // Both cases of the GNOME type carry the file URL in their own bytes. The KDE marker holds
    // only "1", so the file is offered separately as a URL; the first letter of the type picks
    // that case.
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(QString::fromLatin1(c.Type), c.Bytes);
        if (c.Type[0] == 'a') data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
        // The MIME data is wrapped directly, with no drag, so the feedback and file formats read
        // it just as a drop would.
        TMimeDataObject object(&data);
        TFeedbackDataFormat feedback;
        ASSERT_TRUE(feedback.GetData(&object)) << c.Type;
        EXPECT_EQ(uint32_t(feedback.PreferredDropEffect()), c.Effect) << c.Bytes.toStdString();
        TFileDataFormat files;
        ASSERT_TRUE(files.GetData(&object)) << c.Type;
        EXPECT_EQ(ListOf(files.Files()), QStringList({"/tmp/a.png"}));
    }
}

// --- the transfer on a worker thread ---

class TAsyncDataObject : public TMemoryDataObject, public IAsyncOperation {
public:
    // A source that takes part in the asynchronous protocol. Tests set its answers to GetAsyncMode
    // and StartOperation, and EndOperation records the result and effects it receives. Those
    // fields are atomic so the test thread can poll them while the transfer ends elsewhere.
    HRESULT GetAsyncMode(bool& IsOpAsync) override
    {
        IsOpAsync = AsyncMode;
        return S_OK;
    }
    HRESULT StartOperation() override { return StartResult; }
    HRESULT InOperation(bool& InAsyncOp) override
    {
        // Always reports that no asynchronous operation is in progress.
        InAsyncOp = false;
        return S_OK;
    }
    HRESULT EndOperation(HRESULT Result, uint32_t Effects) override
    {
        EndResult = Result;
        EndEffects = Effects;
        Ended.fetch_add(1);
        return S_OK;
    }
    bool AsyncMode = true;
    HRESULT StartResult = S_OK;
    std::atomic<int> Ended{0};
    std::atomic<HRESULT> EndResult{0};
    std::atomic<uint32_t> EndEffects{0};
};

class AsyncTransfer : public ComboTarget {
protected:
    // Every test here starts with asynchronous transfer allowed, a source offering one file, and a
    // counter of end-of-transfer events.
    void SetUp() override
    {
        ComboTarget::SetUp();
        Target->SetAllowAsyncTransfer(true);
        Data = std::make_shared<TAsyncDataObject>();
        Data->Add(CF_HDROP, FilesBlock({"/far/away.png"}));
        Target->OnEndAsyncTransfer = [this](QObject*) { ++EndEvents; };
    }
    std::shared_ptr<TAsyncDataObject> Data;
    int EndEvents = 0;
};

TEST_F(AsyncTransfer, DropIsReadOnAWorkerThatReportsTheEffect)
{
    QSemaphore release;
    std::atomic<QThread*> dropThread{nullptr};
    // The handler blocks on the semaphore, so the worker keeps hold of the drop while the test
    // makes other calls on the target.
    Target->OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) {
        dropThread = QThread::currentThread();
        DroppedFiles = ListOf(Target->Files());
        release.acquire();
    };
    uint32_t effect = 0;
    ASSERT_EQ(DropData(Data, effect), S_OK);
    EXPECT_TRUE(Target->AsyncTransfer());
    // Waits up to 20 seconds for the worker to enter OnDrop before probing the busy target.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropThread.load() != nullptr; }, 20000));

    // A second drag while the worker holds the drop: refused, and the worker's data untouched.
    auto other = std::make_shared<TMemoryDataObject>();
    other->Add(CF_HDROP, FilesBlock({"/near/other.png"}));
    uint32_t secondEffect = DROPEFFECT_COPY;
    // While the transfer is busy, both a new drag and a new drop get E_UNEXPECTED and
    // DROPEFFECT_NONE.
    EXPECT_EQ(Target->DragEnter(other, 0, QPoint(5, 5), secondEffect), E_UNEXPECTED);
    EXPECT_EQ(secondEffect, DROPEFFECT_NONE);
    EXPECT_EQ(Target->Drop(other, 0, QPoint(5, 5), secondEffect), E_UNEXPECTED);
    try {
        Target->ClearData();
        ADD_FAILURE() << "cleared during a transfer";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't clear data while async data transfer is in progress"));
    }
    // The refused clear left the worker's data object in place.
    EXPECT_EQ(Target->DataObject(), Data.get());
    // Nor may a paste or an assignment put another data object in its place.
    const std::pair<const char*, std::function<void()>> replacements[] = {
        {"paste", [&] { Target->PasteFromClipboard(); }},
        {"assign", [&] { Target->Assign(other); }},
    };
    for (const auto& [name, replace] : replacements) {
        try {
            replace();
            ADD_FAILURE() << name << " during a transfer";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Can't clear data while async data transfer is in progress")) << name;
        }
        EXPECT_EQ(Target->DataObject(), Data.get()) << name;
    }
    // Lets the handler return. The source is then told S_OK with DROPEFFECT_COPY, the end event
    // fires once, and the target goes back to idle with no data object and no files.
    release.release();

    ASSERT_TRUE(QTest::qWaitFor([&] { return EndEvents == 1; }, 20000));
    EXPECT_NE(dropThread.load(), QThread::currentThread());
    EXPECT_EQ(DroppedFiles, QStringList({"/far/away.png"}));
    EXPECT_EQ(Data->Ended.load(), 1);
    EXPECT_EQ(Data->EndResult.load(), S_OK);
    EXPECT_EQ(Data->EndEffects.load(), DROPEFFECT_COPY);
    EXPECT_FALSE(Target->AsyncTransfer());
    EXPECT_EQ(Target->DataObject(), nullptr);
    EXPECT_EQ(Target->Files().Count(), 0);

    // Idle again: the next drag is taken.
    uint32_t next = DROPEFFECT_COPY;
    EXPECT_EQ(Target->DragEnter(other, 0, QPoint(5, 5), next), S_OK);
    EXPECT_EQ(next, DROPEFFECT_COPY);
}

TEST_F(AsyncTransfer, FailingDropHandlerIsReportedToTheSource)
{
    // An exception thrown by the handler on the worker reaches the source as E_UNEXPECTED, and the
    // target still leaves the transfer state.
    Target->OnDrop = [](QObject*, TShiftState, QPoint&, uint32_t&) { throw Exception(QStringLiteral("handler failed")); };
    uint32_t effect = 0;
    ASSERT_EQ(DropData(Data, effect), S_OK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return EndEvents == 1; }, 20000));
    EXPECT_EQ(Data->EndResult.load(), E_UNEXPECTED);
    EXPECT_FALSE(Target->AsyncTransfer());
}

TEST_F(AsyncTransfer, SynchronousUnlessSourceAndTargetBothAgree)
{
    const struct {
        const char* Case;
        bool Allow;
        bool AsyncMode;
        HRESULT Start;
    } cases[] = {
        {"target does not allow it", false, true, S_OK},
        {"source not in async mode", true, false, S_OK},
        {"source fails to start", true, true, E_FAIL},
    };
    // Each case removes one of the three conditions: the target allowing it, the source being in
    // async mode, and the source's StartOperation succeeding. In every case the drop runs on the
    // test thread and EndOperation is never called.
    for (const auto& c : cases) {
        Target->SetAllowAsyncTransfer(c.Allow);
        Data->AsyncMode = c.AsyncMode;
        Data->StartResult = c.Start;
        QThread* dropThread = nullptr;
        Target->OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) { dropThread = QThread::currentThread(); };
        uint32_t effect = 0;
        EXPECT_EQ(DropData(Data, effect), S_OK) << c.Case;
        EXPECT_EQ(dropThread, QThread::currentThread()) << c.Case;
        EXPECT_FALSE(Target->AsyncTransfer()) << c.Case;
        EXPECT_EQ(Data->Ended.load(), 0) << c.Case;
    }
}

TEST_F(AsyncTransfer, FailedStartLeavesTheTargetIdle)
{
    // If the start event throws, the drop still returns S_OK, but with DROPEFFECT_NONE. The
    // handler does not run and the source's operation is ended with E_UNEXPECTED. Afterwards, with
    // async transfer switched off, the same data drops normally.
    Target->OnStartAsyncTransfer = [](QObject*) { throw Exception(QStringLiteral("cannot start")); };
    bool dropped = false;
    Target->OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) { dropped = true; };
    uint32_t effect = 0;
    EXPECT_EQ(DropData(Data, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(Data->EndResult.load(), E_UNEXPECTED);
    EXPECT_FALSE(Target->AsyncTransfer());
    Target->SetAllowAsyncTransfer(false);
    EXPECT_EQ(DropData(Data, effect), S_OK);
    EXPECT_TRUE(dropped);
}

} // namespace
