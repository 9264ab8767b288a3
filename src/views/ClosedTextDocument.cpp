#include "ClosedTextDocument.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QThread>

namespace {
bool OnClosedDocumentThread()
{
    return QCoreApplication::instance() && QCoreApplication::instance()->thread() == QThread::currentThread();
}

// A transparent pixel: shows nothing, tiles to nothing as a background, and is no null picture.
QVariant ClosedDocumentNoPicture()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (OnClosedDocumentThread()) return QPixmap::fromImage(image);
    return image;
}

// Picture bytes decoded once: pixmaps on the window's thread, images elsewhere, as the document's
// picture handler expects.
QVariant ClosedDocumentPicture(const QVariant& Value)
{
    if (Value.userType() == QMetaType::QImage) {
        if (!OnClosedDocumentThread()) return Value;
        const QImage image = Value.value<QImage>();
        return image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(image));
    }
    if (Value.userType() == QMetaType::QPixmap) return OnClosedDocumentThread() ? Value : QVariant();
    if (Value.userType() != QMetaType::QByteArray) return {};
    QImage image;
    if (!image.loadFromData(Value.toByteArray())) return {};
    if (OnClosedDocumentThread()) return QPixmap::fromImage(image);
    return image;
}
} // namespace

TClosedTextDocument::TClosedTextDocument(QObject* Parent, TLoader Loader) : QTextDocument(Parent), FLoader(std::move(Loader)) {}

QVariant TClosedTextDocument::loadResource(int Type, const QUrl& Name)
{
    // Never the base, which asks the parent and then reads local files by name.
    QVariant value = FLoader ? FLoader(Type, Name) : QVariant();
    if (Type == QTextDocument::ImageResource) {
        value = ClosedDocumentPicture(value);
        if (!value.isValid()) value = ClosedDocumentNoPicture();
    }
    // Kept, so that a name shown many times is loaded (and decoded) once per page; clear() forgets it.
    // A document read on a worker keeps nothing: it may yet be given to a page that has the picture.
    if (value.isValid() && OnClosedDocumentThread()) addResource(Type, Name, value);
    return value;
}
