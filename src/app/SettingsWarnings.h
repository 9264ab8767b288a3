// What the settings store has to say (a settings file that cannot be read, is damaged or cannot be
// written) for the person at the window: each warning said once in a run however often the store meets
// it, and only once the window can say it. Installed as the store's warning hook for its lifetime.
#pragma once

#include "platform/RegistryStore.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;

class TSettingsWarnings {
public:
    // Say gets the warnings waiting, together; Context is what later warnings are said after (queued).
    TSettingsWarnings(QObject* Context, std::function<void(const QStringList& Warnings)> Say);
    ~TSettingsWarnings();
    TSettingsWarnings(const TSettingsWarnings&) = delete;
    TSettingsWarnings& operator=(const TSettingsWarnings&) = delete;

    // Says what waits now; warnings that come later are said as soon as the event loop runs again.
    void SayPending();
    // A warning of the settings besides the store's own (settings that do not read).
    void Add(const QString& Warning);

private:
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    QPointer<QObject> FContext;
    std::function<void(const QStringList&)> FSay;
    TRegistryWarningHook FPreviousHook;
    QSet<QString> FKnown;
    QStringList FPending;
    bool FReady = false;
    bool FPosted = false;
};
