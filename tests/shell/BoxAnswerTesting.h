// A box of the program's own answered with a key, as a person answers it.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// Answers the first box of the program's own that comes in front with Key, pressed where the focus is,
// as a person answers it, and keeps what the box was. A box that does not take the keys within the
// deadline is closed (Cancel), so that no test waits for ever: TimedOut then fails the test.
class TBoxAnswer : public QObject {
public:
    explicit TBoxAnswer(Qt::Key Key) : FKey(Key)
    {
        connect(&FPoll, &QTimer::timeout, this, &TBoxAnswer::Look);
        FClock.start();
        FPoll.start(10);
    }
    // The command asked what it asks: a box later is no answer to it.
    void Stop() { FPoll.stop(); }
    bool Answered = false;
    bool TimedOut = false;
    QString Text;
    QWidget* Owner = nullptr;
    QStringList Above; // windows of the program kept above every other while the box is not

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QWidget* focus = QApplication::focusWidget();
        if (box && box->isVisible()) Text = box->text();
        if (box && box->isVisible() && QApplication::activeWindow() == box && focus && focus->window() == box) {
            FPoll.stop();
            Owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            const bool boxOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != box && window->isVisible() && window->windowType() != Qt::ToolTip &&
                    window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && !boxOnTop)
                    Above << window->windowTitle();
            Answered = true;
            QTest::keyClick(focus, FKey);
            return;
        }
        if (FClock.elapsed() < 20000) return;
        FPoll.stop();
        TimedOut = true;
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    }

    Qt::Key FKey;
    QTimer FPoll;
    QElapsedTimer FClock;
};
