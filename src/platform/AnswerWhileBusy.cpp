#include "AnswerWhileBusy.h"

#include "Pacer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace {

// Well under the tenth of a second a person notices as a stalled window.
constexpr int DefaultAnswerInterval = 50;

TPacer& AnswerPacer()
{
    static TPacer pacer(DefaultAnswerInterval);
    return pacer;
}

bool Answering = false;

} // namespace

void AnswerWhileBusy()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (Answering || !application || QThread::currentThread() != application->thread()) return;
    TPacer& pacer = AnswerPacer();
    if (!pacer.Due()) return;
    Answering = true;
    try {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (...) {
        Answering = false;
        throw;
    }
    Answering = false;
    // The events' own time is not the work's.
    pacer.Restart();
}

int SetAnswerWhileBusyInterval(int Milliseconds)
{
    const int before = AnswerPacer().Interval();
    AnswerPacer() = TPacer(Milliseconds);
    return before;
}
