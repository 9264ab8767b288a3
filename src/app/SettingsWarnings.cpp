#include "SettingsWarnings.h"

#include <QObject>
#include <QTimer>
#include <QtDebug>
#include <utility>

TSettingsWarnings::TSettingsWarnings(QObject* Context, std::function<void(const QStringList&)> Say)
    : FContext(Context), FSay(std::move(Say))
{
    FPreviousHook = SetRegistryWarningHook([this](const QString& Warning) { Add(Warning); });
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
