#include "BesideTheWindow.h"

#include "Exceptions.h"
#include "PictureWorkers.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

void StartBesideTheWindow(QObject* Receiver, std::function<void()> Work, std::function<void()> Done)
{
    // The watcher is Receiver's child: deleted with it, it reports nothing, so Done never meets a
    // receiver that is gone.
    auto* watcher = new QFutureWatcher<void>(Receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, Receiver, [watcher, done = std::move(Done)] {
        watcher->deleteLater();
        GuardedCall(done);
    });
    // The pictures' pool: Qt's global pool is the painting's, which would wait for work there.
    watcher->setFuture(QtConcurrent::run(PictureWorkers(), [work = std::move(Work)] {
        YieldToTheWindow();
        work();
    }));
}
