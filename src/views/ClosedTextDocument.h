// A text document that reads nothing by itself: every resource it names (a picture, a style sheet, a
// page) comes from the loader it is given, never from a file, a device or the network. A picture the
// loader does not give is a transparent pixel, so that the document's picture handler never tries the
// name as a file either.
#pragma once

#include <QTextDocument>
#include <QVariant>
#include <functional>

class TClosedTextDocument : public QTextDocument {
public:
    // What a resource's name (already resolved against the base URL) gives; an invalid value for none.
    using TLoader = std::function<QVariant(int Type, const QUrl& Name)>;

    explicit TClosedTextDocument(QObject* Parent = nullptr, TLoader Loader = {});
    void SetLoader(TLoader Loader) { FLoader = std::move(Loader); }

protected:
    QVariant loadResource(int Type, const QUrl& Name) override;

private:
    TLoader FLoader;
};
