#include "kinds/PictureJudge.h"

#include "platform/PictureWorkers.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

struct TPictureJudge::TJob {
    QByteArray Read;
    bool ReadKnown = false;
    size_t ReadValue = 0;
    std::function<size_t(const QByteArray&)> ReadDigest;
    TDigestWork Current; // the worker's (sharing the item's pixels) until it is done
    size_t CurrentValue = 0;
    uint64_t Change = 0;
    bool Failed = false;
    std::atomic<bool> Done{false};
};

TPictureJudge::TPictureJudge(QObject* Owner, std::function<void()> Known) : FOwner(Owner), FKnown(std::move(Known)) {}

TPictureJudge::~TPictureJudge() = default;

TPictureJudge::TAnswer TPictureJudge::Answer(const QByteArray& Read, uint64_t Change) const
{
    if (!FAnswered || FAnsweredChange != Change || FAnsweredRead.constData() != Read.constData() ||
        FAnsweredRead.size() != Read.size())
        return TAnswer::Unknown;
    return FSame ? TAnswer::Same : TAnswer::Differs;
}

bool TPictureJudge::IsSame(const QByteArray& Read, uint64_t Change, std::function<size_t(const QByteArray&)> ReadDigest,
                           std::function<TDigestWork()> Current, std::function<uint64_t()> ChangeNow)
{
    switch (Answer(Read, Change)) {
    case TAnswer::Same: return true;
    case TAnswer::Differs: return false;
    case TAnswer::Unknown: break;
    }
    Ask(Read, Change, std::move(ReadDigest), std::move(Current), std::move(ChangeNow));
    return false;
}

void TPictureJudge::Ask(const QByteArray& Read, uint64_t Change, std::function<size_t(const QByteArray&)> ReadDigest,
                        std::function<TDigestWork()> Current, std::function<uint64_t()> ChangeNow)
{
    FAskedRead = Read;
    FAskedChange = Change;
    FReadDigest = std::move(ReadDigest);
    FCurrent = std::move(Current);
    FChangeNow = std::move(ChangeNow);
    // Without an event loop (a command-line run) nothing would take the answer.
    if (!QCoreApplication::instance()) return;
    if (!FQuiet) {
        FQuiet = std::make_unique<QTimer>();
        FQuiet->setSingleShot(true);
        QObject::connect(FQuiet.get(), &QTimer::timeout, FOwner, [this] { Start(); });
    }
    // Each change puts the worker off again: a stroke under way shares nothing with it.
    FQuiet->start(QuietMs);
}

void TPictureJudge::Start()
{
    // One worker at a time; the one under way is looked at again when it is done.
    if (FJob || FAskedRead.isNull() || !FChangeNow || FChangeNow() != FAskedChange) return;
    TDigestWork current = FCurrent ? FCurrent() : TDigestWork();
    if (!current) return;
    auto job = std::make_shared<TJob>();
    job->Read = FAskedRead;
    job->ReadKnown = FRead.Of(FAskedRead);
    job->ReadValue = job->ReadKnown ? FRead.Digest : 0;
    job->ReadDigest = FReadDigest;
    job->Current = std::move(current);
    job->Change = FAskedChange;
    FJob = job;
    PictureWorkers()->start([job] {
        YieldToTheWindow();
        try {
            if (!job->ReadKnown) job->ReadValue = job->ReadDigest(job->Read);
            job->CurrentValue = job->Current();
        } catch (...) {
            job->Failed = true;
        }
        // Let go here: the item's next change then writes its pixels without a copy.
        job->Current = nullptr;
        job->Done = true;
    });
    if (!FWatch) {
        FWatch = std::make_unique<QTimer>();
        FWatch->setInterval(20);
        QObject::connect(FWatch.get(), &QTimer::timeout, FOwner, [this] { Look(); });
    }
    FWatch->start();
}

void TPictureJudge::Look()
{
    if (!FJob || !FJob->Done) return;
    FWatch->stop();
    const std::shared_ptr<TJob> job = std::move(FJob);
    if (job->Failed) return;
    FRead = {job->Read, job->ReadValue};
    FAnswered = true;
    FAnsweredChange = job->Change;
    FAnsweredRead = job->Read;
    FSame = job->ReadValue == job->CurrentValue;
    // Changed meanwhile: the change asked again, and its worker starts now that this one is done.
    if (!FChangeNow || FChangeNow() != job->Change) {
        if (FChangeNow && FChangeNow() == FAskedChange) Start();
        return;
    }
    if (FSame && FKnown) FKnown();
}
