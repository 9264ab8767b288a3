#include "AnswerWhileBusy.h"
#include "PictureWorkers.h"

#include "Pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Well under the tenth of a second a person notices as a stalled window.
constexpr int DefaultAnswerInterval = 50;

TPacer& AnswerPacer()
{
    static TPacer pacer(DefaultAnswerInterval);
    return pacer;
}

bool Answering = false;

bool IsPersonsInput(QEvent::Type Type)
{
    switch (Type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

// Input reaches a window first, before the window routes it to a widget: held there, it is handed back to
// the same window later and routed then, to what has the focus or lies under the pointer at that time.
// Qt's own way (events left waiting in the window system's queue) holds a close as well.
class TInputHolder : public QObject {
public:
    int Level = -1; // the event-loop level held; -1: none
    TInputPass::TOffer Offer;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> Held;

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Level < 0 || !Watched->isWindowType() || !IsPersonsInput(Event->type())) return false;
        if (QThread::currentThread()->loopLevel() != Level) return false;
        if (Offer) {
            const THeldInput verdict = Offer(Watched, Event);
            if (verdict == THeldInput::Deliver) return false;
            if (verdict == THeldInput::Drop) return true;
        }
        // The key's shortcut is looked for again when the key is handed back.
        if (Event->type() == QEvent::ShortcutOverride) {
            Event->accept();
            return true;
        }
        // A run of moves is worth its last one.
        if (Event->type() == QEvent::MouseMove && !Held.empty() && Held.back().first == Watched &&
            Held.back().second->type() == QEvent::MouseMove)
            Held.back().second.reset(Event->clone());
        else
            Held.emplace_back(Watched, Event->clone());
        return true;
    }

    void HandBack()
    {
        for (auto& [window, event] : std::exchange(Held, {}))
            if (window) QCoreApplication::postEvent(window, event.release());
    }
};

// Made again for a new application; installed again by every outermost hold, so that it sees input
// before the filters installed after it do.
TInputHolder* Holder()
{
    static QPointer<TInputHolder> holder;
    if (!holder) {
        holder = new TInputHolder;
        // Gone with the application, which drops its filters then.
        holder->setParent(QCoreApplication::instance());
    }
    return holder;
}

bool OnApplicationThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

TInputHold::TInputHold(int Deeper) : FPreviousLevel(-1)
{
    if (!OnApplicationThread()) return;
    TInputHolder* holder = Holder();
    FPreviousLevel = holder->Level;
    if (FPreviousLevel < 0) QCoreApplication::instance()->installEventFilter(holder);
    holder->Level = QThread::currentThread()->loopLevel() + Deeper;
}

TInputHold::~TInputHold()
{
    if (!OnApplicationThread()) return;
    TInputHolder* holder = Holder();
    holder->Level = FPreviousLevel;
    if (FPreviousLevel < 0) holder->HandBack();
}

TInputPass::TInputPass(TOffer Offer) : FPrevious(std::exchange(Holder()->Offer, std::move(Offer))) {}

TInputPass::~TInputPass() { Holder()->Offer = std::move(FPrevious); }

void AnswerWhileBusy()
{
    if (Answering || !OnApplicationThread()) return;
    TPacer& pacer = AnswerPacer();
    if (!pacer.Due()) return;
    Answering = true;
    try {
        const TInputHold hold;
        QCoreApplication::processEvents();
    } catch (...) {
        Answering = false;
        throw;
    }
    Answering = false;
    // The events' own time is not the work's.
    pacer.Restart();
}

void RunAnswering(const std::function<void()>& Work, const std::function<void()>& Meanwhile)
{
    if (Answering || !OnApplicationThread()) {
        Work();
        return;
    }
    std::exception_ptr failure, meanwhileFailure;
    // The worker's word that it ended, handled on this thread: the loop ends at once rather than at the
    // next Meanwhile. Posted events die with this object, which outlives the worker (joined below).
    QObject ended;
    QEventLoop loop;
    std::thread worker([&] {
        YieldToTheWindow();
        try {
            Work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&ended, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    {
        // Events handed over meanwhile hand nothing over themselves: the loop below already does.
        struct TAnswering {
            TAnswering() { Answering = true; }
            ~TAnswering() { Answering = false; }
        } answering;
        const TInputHold hold(1);
        QTimer meanwhile;
        if (Meanwhile) {
            meanwhile.setInterval(DefaultAnswerInterval);
            QObject::connect(&meanwhile, &QTimer::timeout, &loop, [&] {
                if (meanwhileFailure) return;
                try {
                    Meanwhile();
                } catch (...) {
                    meanwhileFailure = std::current_exception();
                }
            });
            meanwhile.start();
        }
        loop.exec();
    }
    worker.join();
    AnswerPacer().Restart();
    if (meanwhileFailure) std::rethrow_exception(meanwhileFailure);
    if (failure) std::rethrow_exception(failure);
}

namespace {
int AnsweringWorks = 0;
}

TAnsweringWork::TAnsweringWork() { ++AnsweringWorks; }
TAnsweringWork::~TAnsweringWork() { --AnsweringWorks; }

void WaitAnswering(const std::function<void()>& Wait)
{
    if (AnsweringWorks > 0)
        RunAnswering(Wait);
    else
        Wait();
}

bool TWorkerHandOver::Ready(bool Wait)
{
    if (Taking) return false;
    if (Done.tryAcquire()) return true;
    if (!Wait) return false;
    Taking = true;
    WaitAnswering([this] { Done.acquire(); });
    Taking = false;
    return true;
}

int SetAnswerWhileBusyInterval(int Milliseconds)
{
    const int before = AnswerPacer().Interval();
    AnswerPacer() = TPacer(Milliseconds);
    return before;
}
