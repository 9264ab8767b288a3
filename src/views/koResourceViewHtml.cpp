#include "koResourceViewHtml.h"

#include "ReportListView.h"
#include "kinds/koResourceItemHTML.h"
#include "platform/GraphUtil.h"
#include "platform/Streams.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Pages from this many bytes on are read on a worker: reading a page of about a megabyte of markup into
// its document takes over a second.
const qsizetype BackgroundPageBytes = 128 * 1024;

// A page no browser took (its view went, or showed another item): deleted later on the window's thread,
// where it lives, whichever thread lets it go.
struct TPageRelease {
    bool Taken = false;
    void operator()(THtmlPage* Page) const
    {
        if (!Taken && Page) Page->deleteLater();
    }
};

struct TPageRead {
    std::shared_ptr<THtmlPage> Page;
    QString Error;
};
} // namespace

// THtmlBrowser

THtmlBrowser::THtmlBrowser(QWidget* Parent) : QTextBrowser(Parent)
{
    // A preview: following a link would leave the resource for a page that cannot be loaded.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    ShowPage(std::make_unique<THtmlPage>());
}

void THtmlBrowser::ShowPage(std::unique_ptr<THtmlPage> Page)
{
    // The browser's first document goes with the switch (its text control owns it); a page of ours is
    // deleted here once it is no longer shown.
    const QPointer<QTextDocument> old = document();
    Page->setParent(this);
    setDocument(Page.release());
    clearHistory();
    if (old && qobject_cast<THtmlPage*>(old.data()) && old->parent() == this) delete old.data();
}

void THtmlBrowser::Clear() { ShowPage(std::make_unique<THtmlPage>()); }

void THtmlBrowser::ShowHtml(const QByteArray& Html) { ShowPage(THtmlPage::FromHtml(Html)); }

void THtmlBrowser::ShowArchive(TMhtArchive Archive) { ShowPage(THtmlPage::FromArchive(std::move(Archive))); }

QVariant THtmlBrowser::loadResource(int Type, const QUrl& Name)
{
    // Never the default, which reads local files.
    if (auto* page = qobject_cast<THtmlPage*>(document())) return page->loadResource(Type, Name);
    return {};
}

// THtmlResourceItemView

THtmlResourceItemView::THtmlResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    QVBoxLayout* layout = CreateErrorStripColumn(this, PanelError, ImageError, LabelError);
    // The light border around the page.
    QWidget* border = CreateColorPanel(this, cl3DLight(), 1);
    Browser = new THtmlBrowser(border);
    Browser->setObjectName(QStringLiteral("Browser"));
    border->layout()->addWidget(Browser);
    layout->addWidget(border, 1);
}

void THtmlResourceItemView::LoadView()
{
    // A reading under way is dropped: its watcher finds itself no longer the view's and goes.
    FReading = nullptr;
    Browser->Clear();
    PanelError->hide();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    TMemoryStream stream;
    item->SaveToStream(stream);
    const QByteArray data(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
    if (data.isEmpty()) return;
    if (data.size() >= BackgroundPageBytes) {
        StartReading(data);
        return;
    }
    try {
        Browser->ShowPage(THtmlPage::FromData(data));
    } catch (const EMhtError& error) {
        LabelError->setText(error.Message());
        PanelError->show();
    }
}

void THtmlResourceItemView::StartReading(const QByteArray& Data)
{
    auto* watcher = new QFutureWatcher<TPageRead>(this);
    FReading = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher != FReading) return;
        FReading = nullptr;
        TPageRead read = watcher->result();
        if (!read.Error.isEmpty()) {
            LabelError->setText(read.Error);
            PanelError->show();
            return;
        }
        // The page lives on this thread already; the browser takes it from the shared owner.
        THtmlPage* page = read.Page.get();
        Browser->ShowPage(std::unique_ptr<THtmlPage>(page));
        std::get_deleter<TPageRelease>(read.Page)->Taken = true;
    });
    QThread* window = thread();
    watcher->setFuture(QtConcurrent::run([Data, window] {
        TPageRead read;
        try {
            std::unique_ptr<THtmlPage> page = THtmlPage::FromData(Data);
            // Pushed to the window's thread from here, the only thread that may push it.
            page->moveToThread(window);
            read.Page = std::shared_ptr<THtmlPage>(page.release(), TPageRelease());
        } catch (const EMhtError& error) {
            read.Error = error.Message();
        } catch (const std::bad_alloc&) {
            read.Error = QStringLiteral("Out of memory");
        }
        return read;
    }));
}

bool THtmlResourceItemViewFactory::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    return Data && IsHTMLText(*Data, 1024);
}

IResourceItemViewPtr THtmlResourceItemViewFactory::CreateView() { return std::make_shared<THtmlResourceItemView>(); }

void koResourceViewHtml_Initialize() { THtmlResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewHtml_Finalize() { THtmlResourceItemViewFactory::ClassInfo()->Unregister(); }
