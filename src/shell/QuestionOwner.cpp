/*
 * Chooses the window a question is shown over, and gives a box the stay-on-top flag whenever a
 * visible program window that takes input has it.
 */
#include "QuestionOwner.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

QWidget* QuestionOwner(QWidget* Preferred)
{
    // A hidden modal or active window is passed over; with neither visible and no Preferred, the
    // result is null.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
    return Preferred ? Preferred->window() : nullptr;
}

void KeepAboveProgram(QWidget* Box)
{
    if (!Box) return;
    // The first such stay-on-top window is enough. The flag is set before showing because changing
    // window flags hides a widget that is already shown.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == Box || !window->isVisible()) continue;
        const Qt::WindowFlags flags = window->windowFlags();
        // Hints and overlays that take no input are no windows a box can hide behind.
        if (window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup
            || flags.testFlag(Qt::WindowTransparentForInput))
            continue;
        if (flags.testFlag(Qt::WindowStaysOnTopHint)) {
            Box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            return;
        }
    }
}

int ExecAboveProgram(QDialog& Dialog)
{
    KeepAboveProgram(&Dialog);
    return Dialog.exec();
}
