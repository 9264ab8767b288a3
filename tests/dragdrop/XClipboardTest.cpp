// Text that another X program (xclip) owns on a real X clipboard pastes through the data-transfer layer
// with the right text, and a drag over a real X window changes its effect with Ctrl and Shift. The
// checks run in a second copy of this program on a private Xvfb (the XClipboardChild tests).
#include "DragDropTesting.h"
#include "XTesting.h"
#include "dragdrop/QtDropBridge.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(XClipboard, TextOwnedByXclipPastesWithItsCharsetInterop)
{
    // Each case makes xclip own the clipboard with one type, then starts this same executable as a
    // child on that display to paste it. The test skips without xclip or a private X server.
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty()) GTEST_SKIP() << "xclip is not installed";
    TXServer server;
    if (!server.Start()) GTEST_SKIP() << "no private X display could be started";
    QTemporaryDir dir;
    // Each case pairs an X target type with bytes in the encoding that type names and the text
    // they must decode to. The ISO-8859-1 bytes only read right if decoded as Latin-1.
    const struct {
        const char* Type;
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {"UTF8_STRING", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", QStringLiteral("Grüße €")},
        {"text/plain;charset=utf-8", "\xD0\x9F\xD1\x80\xD0\xB8", QStringLiteral("При")},
        {"text/plain;charset=ISO-8859-1", "caf\xE9 \xB1", QStringLiteral("café ±")},
    };
    for (const auto& c : cases) {
        // Every case writes the same file again before xclip reads it.
        const QString file = dir.filePath(QStringLiteral("clip"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.Bytes);
        out.close();
        // xclip serves the selection from the background until another owner takes it.
        QProcess owner;
        owner.setProcessEnvironment(server.Environment());
        owner.start(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                            QString::fromLatin1(c.Type), QStringLiteral("-i"), file});
        ASSERT_TRUE(owner.waitForFinished(20000));
        ASSERT_EQ(owner.exitCode(), 0) << owner.readAllStandardError().toStdString();

        QProcess child;
        QProcessEnvironment environment = server.Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("ATELIER_DRAGDROP_X_CHILD"), QStringLiteral("1"));
        // The expected text travels as hex of its UTF-8, so the environment value is plain ASCII;
        // the child decodes it back.
        environment.insert(QStringLiteral("ATELIER_DRAGDROP_X_EXPECT"), QString::fromLatin1(c.Text.toUtf8().toHex()));
        child.setProcessEnvironment(environment);
        // The filter runs both XClipboardChild tests in the child.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=XClipboardChild.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
        EXPECT_EQ(child.exitCode(), 0) << c.Type << "\n" << output.toStdString();
        // Exit code 0 alone would also follow if both child tests skipped, so the output must
        // report both as passed.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
    }
}

TEST(XClipboardChild, Paste)
{
    if (!IsXChild()) GTEST_SKIP() << "runs on the X tests' own display";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ResetDragDrop();
    TTextDropTarget target;
    QString pasted;
    // The pasted text only arrives through OnDrop, so the handler captures it there.
    target.OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) { pasted = target.TextFormat()->Text(); };
    // The paste is possible only because xclip still owns the clipboard with a text type.
    ASSERT_TRUE(target.CanPasteFromClipboard());
    target.PasteFromClipboard();
    EXPECT_EQ(pasted, QString::fromUtf8(QByteArray::fromHex(qgetenv("ATELIER_DRAGDROP_X_EXPECT"))));
}

TEST(XClipboardChild, DragKeysChangeTheEffect)
{
    if (!IsXChild()) GTEST_SKIP() << "runs on the X tests' own display";
    ResetDragDrop();
    QWidget window;
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TTextDropTarget target;
    // All three effects are allowed, so only the keys held decide which one the drag gets.
    target.SetDragTypes({dtCopy, dtMove, dtLink});
    target.Register(TWidgetDropControl::Of(&window));
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(QPoint(100, 100), all, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // Enter must be accepted and the target bound to this window before the moves below mean
    // anything.
    ASSERT_TRUE(enter.isAccepted());
    ASSERT_EQ(target.Target(), TWidgetDropControl::Of(&window));
    const struct {
        Qt::KeyboardModifiers Keys;
        Qt::DropAction Action;
    } cases[] = {{Qt::NoModifier, Qt::MoveAction},
                 {Qt::ControlModifier, Qt::CopyAction},
                 {Qt::ControlModifier | Qt::ShiftModifier, Qt::LinkAction}};
    for (const auto& c : cases) {
        QDragMoveEvent move(QPoint(110, 110), all, &data, Qt::LeftButton, c.Keys);
        QCoreApplication::sendEvent(&window, &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), c.Action) << int(c.Keys);
    }
    // Leave ends the drag over the window before the target and window go out of scope.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window, &leave);
}

} // namespace
