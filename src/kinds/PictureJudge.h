// Whether a big picture an item holds is the one its bytes as read decode to, found off the window's
// thread: a worker makes the digest of the bytes read (once for those bytes) and of the pixels held (shared
// with the worker while it hashes them, as an encoding shares them), once the item has been quiet for a
// moment, so that a stroke under way shares nothing with it.
#pragma once

#include "kinds/PictureBands.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QTimer;

class TPictureJudge {
public:
    // The digest of the pixels held, made on a worker; null when there is nothing to hash there.
    using TDigestWork = std::function<size_t()>;
    // Owner: the item, whose thread the timers run on. Known: run on that thread when an answer came for
    // the change the item is at (ChangeCount), so that it asks again.
    TPictureJudge(QObject* Owner, std::function<void()> Known);
    ~TPictureJudge();

    // Whether the item at the change Change holds what Read decodes to, as a worker found it; unanswered,
    // false, and a worker is started once the item is quiet. ReadDigest decodes Read and makes its digest
    // (on the worker, skipped when known already); Current is called on the item's thread as the worker
    // starts, for the work that hashes what the item holds then.
    bool IsSame(const QByteArray& Read, uint64_t Change, std::function<size_t(const QByteArray&)> ReadDigest,
                std::function<TDigestWork()> Current, std::function<uint64_t()> ChangeNow);

    // For tests: the quiet time before a worker starts, in milliseconds.
    static inline int QuietMs = 300;

private:
    enum class TAnswer { Unknown, Same, Differs };
    // The answer for Read at the change Change, when a worker found it.
    TAnswer Answer(const QByteArray& Read, uint64_t Change) const;
    void Ask(const QByteArray& Read, uint64_t Change, std::function<size_t(const QByteArray&)> ReadDigest,
             std::function<TDigestWork()> Current, std::function<uint64_t()> ChangeNow);
    struct TJob;
    void Start();
    void Look();
    QObject* FOwner;
    std::function<void()> FKnown;
    TPictureDigestAsRead FRead;
    // The last answer and the change it is of.
    uint64_t FAnsweredChange = 0;
    bool FAnswered = false;
    bool FSame = false;
    QByteArray FAnsweredRead;
    // What the next worker is to do.
    QByteArray FAskedRead;
    uint64_t FAskedChange = 0;
    std::function<size_t(const QByteArray&)> FReadDigest;
    std::function<TDigestWork()> FCurrent;
    std::function<uint64_t()> FChangeNow;
    std::shared_ptr<TJob> FJob;
    std::unique_ptr<QTimer> FQuiet;
    std::unique_ptr<QTimer> FWatch;
};
