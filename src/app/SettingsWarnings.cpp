#include "SettingsWarnings.h"

#include <QObject>
#include <QTimer>
#include <QtDebug>
#include <utility>

TSettingsWarnings::TSettingsWarnings(QObject* Context, std::function<void(const QStringList&)> Say)
    : FContext(Context), FSay(std::move(Say))
{
    // Hooks of windows that end out of order may be put back after their window is gone: such a hook
    // then only writes the warning out.
    FPreviousHook = SetRegistryWarningHook([this, alive = std::weak_ptr<int>(FAlive)](const QString& Warning) {
        if (alive.lock())
            Add(Warning);
        else
            qWarning().noquote() << Warning;
    });
}

TSettingsWarnings::~TSettingsWarnings() { SetRegistryWarningHook(std::move(FPreviousHook)); }

void TSettingsWarnings::Add(const QString& Warning)
{
    // Every store opened on the same file finds the same fault again.
    if (FKnown.contains(Warning)) return;
    FKnown.insert(Warning);
    // Also where a terminal shows it, at once.
    qWarning().noquote() << Warning;
    FPending << Warning;
    // Never within the write that failed: the box waits for the event loop.
    if (FReady && !FPosted && FContext) {
        FPosted = true;
        QTimer::singleShot(0, FContext, [this] { SayPending(); });
    }
}

void TSettingsWarnings::SayPending()
{
    FReady = true;
    FPosted = false;
    if (FPending.isEmpty()) return;
    FSay(std::exchange(FPending, {}));
}
