// The preview of HTML resources and web archives (MHT): the page rendered from memory. The parts of
// an archive (pictures, style sheets) are served from the archive itself; nothing is fetched from the
// network or read from disk.
#pragma once

#include "HtmlPage.h"
#include "shell/koResourceView.h"

#include <QTextBrowser>
#include <memory>

// The page and what it may load. Only the parts of the archive on show can be loaded.
class THtmlBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit THtmlBrowser(QWidget* Parent = nullptr);
    // A page without parts; then an archive's page with its parts. Empty data gives a blank page.
    void ShowHtml(const QByteArray& Html);
    void ShowArchive(TMhtArchive Archive);
    // A page read elsewhere (on a worker, then moved to this thread): the browser owns it from now.
    void ShowPage(std::unique_ptr<THtmlPage> Page);
    void Clear();
    // What the page on show may load.
    QVariant loadResource(int Type, const QUrl& Name) override;
};

class THtmlResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit THtmlResourceItemView(QWidget* Parent = nullptr);
    QString GetCaption() override { return QStringLiteral("HTML"); }

    QWidget* PanelError;
    QLabel* ImageError;
    QLabel* LabelError;
    THtmlBrowser* Browser;

    // A page of 128 KiB or more is read on a worker thread while the window goes on (the panel is blank
    // meanwhile); this is true until it shows.
    bool Reading() const { return FReading != nullptr; }

protected:
    void LoadView() override;

private:
    void StartReading(const QByteArray& Data);
    // The worker's result watcher (a child of the view); null when none is under way.
    QObject* FReading = nullptr;
};

class THtmlResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(THtmlResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    // Data whose first 1024 bytes hold "<html" or "Content-Type: text/html".
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewHtml_Initialize();
void koResourceViewHtml_Finalize();
