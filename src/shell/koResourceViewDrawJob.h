// Views whose drawing of a picture would keep the window busy hand it out as work for another thread.
#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <functional>

class IResourceItemViewDrawJob {
public:
    virtual ~IResourceItemViewDrawJob() = default;
    // What Draw would draw at Size, as work for another thread (its inputs taken here, Cancel seen on the
    // way, a null image when it fails or is stopped); empty where Draw is cheap.
    virtual std::function<QImage(const std::atomic<bool>* Cancel)> DrawJob(QSize Size) = 0;
};
