#include "PictureWorkers.h"

#include <QThread>
#include <QThreadPool>

QThreadPool* PictureWorkers()
{
    static QThreadPool* pool = [] {
        // Never destroyed: a reading still under way at exit must not be waited for.
        auto* p = new QThreadPool;
        p->setMaxThreadCount(QThread::idealThreadCount());
        return p;
    }();
    return pool;
}
