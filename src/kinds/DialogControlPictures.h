// The pictures that static controls of a dialog name, as the controls show them: each picture is decoded
// once for all the controls that show it, only the part they show (or the whole reduced to the size they
// stretch it to), on a worker, charged to its module's picture budget from its header before decoding.
// A control meanwhile shows a pending frame, and the missing-image frame when the picture cannot be had
// (past the budget, damaged). The window's thread never waits for a decoding.
#pragma once

#include "model/PictureBudget.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class TCustomResourceItem;

class TDialogControlPicture : public QObject {
    Q_OBJECT

public:
    enum TState { psPending, psReady, psMissing };
    ~TDialogControlPicture() override;

    TState State() const { return FState; }
    // Ready: the pixels of Area() (of the picture, or of the reduced picture), Area().size() of them.
    const QImage& Image() const { return FImage; }
    QRect Area() const { return FArea; }
    // Missing: why.
    QString Message() const { return FMessage; }
    // What it holds charged to its module's budget.
    int64_t ChargedPixels() const { return FCharge.Pixels(); }

Q_SIGNALS:
    // The state left pending.
    void Changed();

private:
    friend class TDialogControlPictures;
    struct TJob;
    TDialogControlPicture() = default;
    void Start();
    void Finish(QImage Image, const QString& Message);

    QPointer<TCustomResourceItem> FItem;
    // The bytes it was made from (shared): an item holding other bytes now (or pixels, empty) makes it anew.
    QByteArray FSource;
    // The part of the picture wanted; with FReduced the picture is shown whole at FArea's size.
    QRect FArea;
    bool FReduced = false;
    bool FStarted = false;
    TState FState = psPending;
    QImage FImage;
    QString FMessage;
    TPictureCharge FCharge;
    std::shared_ptr<std::atomic<bool>> FCancel = std::make_shared<std::atomic<bool>>(false);
};

// The pictures of one dialog shown (the dialog editor holds it for as long as it shows the dialog, across
// rebuilds of its controls). Everything here runs on the window's thread.
class TDialogControlPictures {
public:
    TDialogControlPictures() = default;
    TDialogControlPictures(const TDialogControlPictures&) = delete;
    TDialogControlPictures& operator=(const TDialogControlPictures&) = delete;
    ~TDialogControlPictures();

    // The part Area of Item's picture (its pixels, at their size). Requests made before the event loop runs
    // again share one decoding of the part that holds all of theirs; a later request within a picture
    // already made (or on its way) shares it. The picture's Area() then holds Area.
    std::shared_ptr<TDialogControlPicture> Part(TCustomResourceItem* Item, const QRect& Area);
    // Item's whole picture reduced (or stretched, nearest pixel) to Size.
    std::shared_ptr<TDialogControlPicture> Reduced(TCustomResourceItem* Item, QSize Size);

private:
    std::shared_ptr<TDialogControlPicture> Make(TCustomResourceItem* Item, const QRect& Area, bool Reduced);

    QHash<const TCustomResourceItem*, std::vector<std::shared_ptr<TDialogControlPicture>>> FPictures;
};

// The sides of Item's picture its header gives, without decoding it; empty when it has none.
QSize DialogControlPictureSides(TCustomResourceItem* Item);

// The picture a control shows while its picture is decoded.
QImage DialogPendingImage(int ImageType);
