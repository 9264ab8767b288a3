// Qt's drag events on real widgets (offscreen) through the bridge: keys change the effect, the drop
// reads text in the charset its type names, a scroll area scrolls while the drag rests at its edge,
// and data objects travel through Qt's clipboard and back.
#include "DragDropTesting.h"
#include "dragdrop/MimeDataObject.h"
#include "dragdrop/QtDropBridge.h"
#include "dragdrop/TextCodePages.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Bridge : public ::testing::Test {
protected:
    // The widget is shown and events are processed so its geometry is real before registering; the
    // handler copies the text and effect out during the drop, because the text is gone afterwards.
    void SetUp() override
    {
        ResetDragDrop();
        SetThreadLocale(0x0409);
        Widget.resize(200, 150);
        Widget.show();
        QApplication::processEvents();
        Target.SetDragTypes({dtCopy, dtMove, dtLink});
        Target.Register(TWidgetDropControl::Of(&Widget));
        Target.OnDrop = [this](QObject*, TShiftState, QPoint&, uint32_t& effect) {
            Dropped = Target.TextFormat()->Text();
            DropEffect = effect;
        };
    }
    // Sends a drag event of the given type with the given modifiers; true when it was accepted.
    bool Send(QEvent::Type type, QWidget* to, QPoint at, Qt::KeyboardModifiers keys, const QMimeData* data,
              Qt::DropAction* action = nullptr)
    {
        // Every event offers all three actions, so the action that comes back depends only on the
        // keys and the target's drag types.
        const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        bool accepted = false;
        // Each event type has its own Qt class; after sendEvent, acceptance and the chosen drop
        // action are read back from the same event object.
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(at, all, data, Qt::LeftButton, keys);
            QCoreApplication::sendEvent(to, &e);
            accepted = e.isAccepted();
            if (action) *action = e.dropAction();
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent e(at, all, data, Qt::LeftButton, keys);
            QCoreApplication::sendEvent(to, &e);
            accepted = e.isAccepted();
            if (action) *action = e.dropAction();
        } else {
            QDropEvent e(QPointF(at), all, data, Qt::LeftButton, keys);
            QCoreApplication::sendEvent(to, &e);
            accepted = e.isAccepted();
            if (action) *action = e.dropAction();
        }
        return accepted;
    }

    QWidget Widget;
    TTextDropTarget Target;
    QString Dropped;
    uint32_t DropEffect = 99;
};

TEST_F(Bridge, KeysChangeTheDropAction)
{
    QMimeData data;
    data.setText(QStringLiteral("moved text"));
    // The Qt modifiers follow the same table as the key bits: none and Shift give move, Ctrl gives
    // copy, and Ctrl+Shift gives link.
    ASSERT_TRUE(Send(QEvent::DragEnter, &Widget, QPoint(50, 50), Qt::NoModifier, &data));
    const struct {
        Qt::KeyboardModifiers Keys;
        Qt::DropAction Action;
    } cases[] = {{Qt::NoModifier, Qt::MoveAction},
                 {Qt::ControlModifier, Qt::CopyAction},
                 {Qt::ControlModifier | Qt::ShiftModifier, Qt::LinkAction},
                 {Qt::ShiftModifier, Qt::MoveAction}};
    for (const auto& c : cases) {
        Qt::DropAction action = Qt::IgnoreAction;
        EXPECT_TRUE(Send(QEvent::DragMove, &Widget, QPoint(60, 60), c.Keys, &data, &action));
        EXPECT_EQ(action, c.Action) << int(c.Keys);
    }
    Qt::DropAction action = Qt::IgnoreAction;
    // The drop keeps Ctrl+Shift, so the action is link, and the handler's effect is
    // DROPEFFECT_LINK.
    EXPECT_TRUE(Send(QEvent::Drop, &Widget, QPoint(60, 60), Qt::ControlModifier | Qt::ShiftModifier, &data, &action));
    EXPECT_EQ(action, Qt::LinkAction);
    EXPECT_EQ(Dropped, QStringLiteral("moved text"));
    EXPECT_EQ(DropEffect, DROPEFFECT_LINK);

    // Only copy allowed by the target: Ctrl+Shift asks for link, which it may not have.
    Target.SetDragTypes({dtCopy});
    // With copy alone allowed, a new entry under Ctrl+Shift falls back to copy; the leave event
    // then clears the current target.
    ASSERT_TRUE(Send(QEvent::DragEnter, &Widget, QPoint(50, 50), Qt::NoModifier, &data));
    EXPECT_TRUE(Send(QEvent::DragMove, &Widget, QPoint(60, 60), Qt::ControlModifier | Qt::ShiftModifier, &data, &action));
    EXPECT_EQ(action, Qt::CopyAction); // the fallback
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&Widget, &leave);
    EXPECT_EQ(Target.Target(), nullptr);
}

TEST_F(Bridge, DataWithoutTextIsRefused)
{
    QMimeData data;
    data.setData(QStringLiteral("image/png"), "png");
    Qt::DropAction action = Qt::CopyAction;
    // The enter answer is not checked; what matters is that neither the move nor the drop is
    // accepted and the handler never runs.
    Send(QEvent::DragEnter, &Widget, QPoint(50, 50), Qt::NoModifier, &data);
    EXPECT_FALSE(Send(QEvent::DragMove, &Widget, QPoint(50, 50), Qt::NoModifier, &data, &action));
    EXPECT_FALSE(Send(QEvent::Drop, &Widget, QPoint(50, 50), Qt::NoModifier, &data, &action));
    EXPECT_TRUE(Dropped.isEmpty());
}

// The charset parameter picks the decoder, and a quoted name works as well; the Ctrl drop makes
// each of them a copy.
TEST_F(Bridge, TextArrivesInTheCharsetItsTypeNames)
{
    const struct {
        const char* Type;
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {"text/plain;charset=utf-8", "caf\xC3\xA9 \xE2\x82\xAC", QStringLiteral("café €")},
        {"text/plain;charset=ISO-8859-1", "caf\xE9", QStringLiteral("café")},
        {"text/plain;charset=\"windows-1251\"", "\xCF\xF0\xE8", QStringLiteral("При")},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(QString::fromLatin1(c.Type), c.Bytes);
        Dropped.clear();
        ASSERT_TRUE(Send(QEvent::DragEnter, &Widget, QPoint(50, 50), Qt::NoModifier, &data)) << c.Type;
        ASSERT_TRUE(Send(QEvent::DragMove, &Widget, QPoint(50, 50), Qt::NoModifier, &data)) << c.Type;
        // Ctrl makes the drop a copy, so every row expects DROPEFFECT_COPY.
        EXPECT_TRUE(Send(QEvent::Drop, &Widget, QPoint(50, 50), Qt::ControlModifier, &data)) << c.Type;
        EXPECT_EQ(Dropped, c.Text) << c.Type;
        EXPECT_EQ(DropEffect, DROPEFFECT_COPY);
    }
    // The ANSI form the data object offers is the thread locale's code page, with its locale.
    QMimeData data;
    // After the locale changes, CF_TEXT and CF_OEMTEXT each end in a zero byte, with '?' for a
    // character their code page lacks; CF_LOCALE carries the new locale, and CF_UNICODETEXT stays
    // unchanged.
    data.setText(QStringLiteral("Жé"));
    TMimeDataObject object(&data);
    SetThreadLocale(0x0419);
    EXPECT_EQ(GetDataBytes(&object, CF_TEXT), QByteArray("\xC6?\0", 3));
    EXPECT_EQ(GetDataBytes(&object, CF_LOCALE), Le32(0x0419));
    EXPECT_EQ(GetDataBytes(&object, CF_OEMTEXT), QByteArray("?\x82\0", 3));
    EXPECT_EQ(GetDataBytes(&object, CF_UNICODETEXT), Utf16Bytes(QStringLiteral("Жé")));
}

// The test uses its own target on a plain-text edit, not the fixture's widget; a constant tick
// count makes every check see zero elapsed time, so the mouse counts as resting at a fixed point 3
// pixels above the viewport's bottom.
TEST_F(Bridge, ScrollAreaScrollsWhileTheDragRestsAtItsEdge)
{
    Widget.hide();
    QPlainTextEdit edit;
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
    edit.setPlainText(lines.join(QLatin1Char('\n')));
    edit.resize(200, 120);
    edit.show();
    QApplication::processEvents();
    QScrollBar* bar = edit.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    bar->setValue(0);
    TTextDropTarget target;
    target.SetDragTypes({dtCopy});
    target.TickCount = [] { return 5000u; }; // a resting mouse
    QWidget* viewport = edit.viewport();
    const QPoint nearBottom(viewport->width() / 2, viewport->height() - 3);
    target.CursorPos = [&] { return viewport->mapToGlobal(nearBottom); };
    target.Register(TWidgetDropControl::Of(&edit));
    // Scroll bars are not known before a drag; enter on the viewport finds the vertical one.
    EXPECT_EQ(target.ScrollBars(), TScrollBarKinds());

    QMimeData data;
    data.setText(QStringLiteral("x"));
    ASSERT_TRUE(Send(QEvent::DragEnter, viewport, nearBottom, Qt::NoModifier, &data));
    EXPECT_TRUE(target.ScrollBars().Contains(sbVertical));
    ASSERT_TRUE(Send(QEvent::DragMove, viewport, nearBottom, Qt::NoModifier, &data));
    // No more moves come while the mouse rests; the timer scrolls on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 3; }, 10000));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(target.ScrollTimer()->isActive());
    // The 200 ms wait that follows checks that no tick runs after the leave.
    const int stopped = bar->value();
    QTest::qWait(200);
    EXPECT_EQ(bar->value(), stopped);
    // The widget's own drop handling stays out of it: nothing was inserted.
    EXPECT_EQ(edit.document()->blockCount(), 200);
}

TEST_F(Bridge, RegistrationFollowsTheWidget)
{
    // Registering sets acceptDrops on the widget and unregistering clears it; deleting the child
    // takes it off the list, so the count falls from 2 to 1.
    auto* child = new QWidget(&Widget);
    child->setGeometry(10, 10, 50, 50);
    child->show();
    Target.SetMultiTarget(true);
    Target.Register(TWidgetDropControl::Of(child));
    EXPECT_TRUE(child->acceptDrops());
    EXPECT_EQ(Target.Targets().Count(), 2);
    EXPECT_EQ(Target.Targets().Items(1), TWidgetDropControl::Of(child));
    delete child;
    EXPECT_EQ(Target.Targets().Count(), 1);
    QWidget plain;
    EXPECT_FALSE(plain.acceptDrops());
    Target.Register(TWidgetDropControl::Of(&plain));
    EXPECT_TRUE(plain.acceptDrops());
    Target.Unregister(TWidgetDropControl::Of(&plain));
    EXPECT_FALSE(plain.acceptDrops());
}

TEST(MimeBridge, DataObjectsTravelThroughQtsClipboard)
{
    ResetDragDrop();
    auto offer = std::make_shared<TMemoryDataObject>();
    // A registered custom format travels under the MIME type
    // application/x-qt-windows-mime;value="<name>", with its bytes unchanged, including the zero
    // byte.
    const uint16_t custom = RegisterClipboardFormat(QStringLiteral("Atelier Bridge Test"));
    offer->Add(CF_UNICODETEXT, Utf16Bytes(QStringLiteral("clip text")));
    offer->Add(custom, QByteArray("\x01\x02\x00\x03", 4));
    OleSetClipboard(offer);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clip text"));
    EXPECT_EQ(mime->data(QStringLiteral("application/x-qt-windows-mime;value=\"Atelier Bridge Test\"")),
              QByteArray("\x01\x02\x00\x03", 4));
    // Reading the clipboard back gives both the custom bytes and the text through the text format.
    IDataObjectPtr back = OleGetClipboard();
    EXPECT_EQ(GetDataBytes(back.get(), custom), QByteArray("\x01\x02\x00\x03", 4));
    TTextDataFormat text;
    ASSERT_TRUE(text.GetData(back.get()));
    EXPECT_EQ(text.Text(), QStringLiteral("clip text"));
}

TEST(MimeBridge, FileManagersCutMarkerIsThePreferredEffect)
{
    const uint16_t preferred = RegisterClipboardFormat(QStringLiteral("Preferred DropEffect"));
    const struct {
        const char* Type;
        QByteArray Value;
        uint32_t Effect;
    } cases[] = {{"x-special/gnome-copied-files", "cut\nfile:///tmp/a", DROPEFFECT_MOVE},
                 {"x-special/gnome-copied-files", "copy\nfile:///tmp/a", DROPEFFECT_COPY},
                 {"application/x-kde-cutselection", "1", DROPEFFECT_MOVE}};
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(QString::fromLatin1(c.Type), c.Value);
        TMimeDataObject object(&data);
        EXPECT_EQ(GetDataBytes(&object, preferred), Le32(c.Effect)) << c.Type;
    }
    QMimeData none;
    TMimeDataObject object(&none);
    // With no marker there is no preferred effect, and empty mime data lists no formats at all.
    EXPECT_FALSE(GetDataBytes(&object, preferred).has_value());
    EXPECT_TRUE(object.EnumFormatEtc().isEmpty());
}

TEST(MimeBridge, HtmlBlockOffsetsPointAtTheFragment)
{
    QMimeData data;
    data.setHtml(QStringLiteral("<b>Grüße</b>"));
    TMimeDataObject object(&data);
    const auto block = GetDataBytes(&object, RegisterClipboardFormat(QStringLiteral("HTML Format")));
    ASSERT_TRUE(block.has_value());
    // The header as the format's public description gives it: a version and four byte offsets.
    const QList<QByteArray> lines = block->split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("Version:0.9\r"));
    const auto field = [&lines](int i, const char* name) {
        EXPECT_TRUE(lines[i].startsWith(name)) << lines[i].constData();
        return lines[i].mid(qstrlen(name)).trimmed().toInt();
    };
    const int startHtml = field(1, "StartHTML:");
    const int endHtml = field(2, "EndHTML:");
    const int startFragment = field(3, "StartFragment:");
    const int endFragment = field(4, "EndFragment:");
    EXPECT_EQ(startHtml, 97);
    EXPECT_TRUE(block->mid(startHtml).startsWith("<html>"));
    EXPECT_EQ(block->mid(startFragment, endFragment - startFragment), QByteArray("<b>Gr\xC3\xBC\xC3\x9F" "e</b>"));
    // EndHTML is one less than the block size, so exactly one terminator byte follows the
    // document.
    EXPECT_EQ(endHtml, block->size() - 1); // then the terminator
    EXPECT_TRUE(block->left(endHtml).endsWith("</html>"));
}

} // namespace
