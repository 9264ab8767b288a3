/*
 * Shows a version-information resource in three read-only lists: the fixed file information, the
 * file flags as check boxes, and the string table. LoadView fills the first two and builds one tab
 * per translation when there are several. LoadStrings then fills the string list, limited to the
 * selected tab's translation. Tab changes made by the user reload only the strings, while changes
 * raised during a load are skipped because the load fills the strings itself. The fixed rows are
 * created once in the constructor, and only their values change.
 */
#include "koResourceViewVersion.h"

#include "ReportListView.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "koResourceViewText.h"
#include "platform/Format.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The row order here is the order in which LoadView writes its values; the two must stay matched.
const char* const FileInfoNames[] = {"File Version", "Product Version", "OS Host", "OS Shell", "File Type",
                                     "File Sub-type"};
// Parallel to FlagOrder: row i is checked when the item's flags contain FlagOrder[i].
const char* const FlagNames[] = {"Debug Build", "Pre-Release", "Patched", "Private Build", "Info Inferred",
                                 "Special Build"};
const TVersionInfoFileFlag FlagOrder[] = {ffDebug,        ffPreRelease,   ffPatched,
                                          ffPrivateBuild, ffInfoInferred, ffSpecialBuild};

// A value without a name shows as invalid.
QString TableName(const TVersionInfoNameTable& Table, uint32_t Value)
{
    const QString name = Table.Name(Value);
    // A value with no name, say 7, shows as "Invalid (7)".
    return name.isEmpty() ? Format(QStringLiteral("Invalid (%d)"), {Value}) : name;
}

QString FileSubTypeName(TVersionInfoFileType FileType, uint32_t Value)
{
    const TVersionInfoNameTable* names = FileSubTypeNames(FileType);
    // File types without a sub-type table show the sub-type as its plain number.
    return names ? TableName(*names, Value) : QString::number(Value);
}

QTreeWidget* ReportList(QWidget* Parent, const char* Name, const std::vector<TReportColumn>& Columns,
                        std::function<bool()> CanChange)
{
    auto* list = new QTreeWidget(Parent);
    list->setObjectName(QString::fromUtf8(Name));
    SetupReportList(list, Columns, std::move(CanChange));
    return list;
}

// Fixed rows whose first column names them and that the user cannot check.
void AddFixedRows(QTreeWidget* List, const char* const* Names, int Count, bool Checkable)
{
    for (int i = 0; i < Count; ++i) {
        auto* row = new QTreeWidgetItem(List, QStringList{QString::fromUtf8(Names[i])});
        // Without ItemIsUserCheckable, the check boxes only display state.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
        if (Checkable) row->setCheckState(0, Qt::Unchecked);
    }
}
} // namespace

TVersionResourceItemView::TVersionResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    TLoadingScope building(FLoading);
    // The lists are given this test, which reports FLoading, so they can tell the view's own
    // loading from user changes.
    auto canChange = [this] { return FLoading; };

    // The content scrolls when the view is smaller than the lists' minimums.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FScrollBox = new QScrollArea(this);
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setWidgetResizable(true);
    outer->addWidget(FScrollBox);
    auto* content = new QWidget(FScrollBox);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TabSetTranslations = new QTabBar(content);
    TabSetTranslations->setObjectName(QStringLiteral("TabSetTranslations"));
    TabSetTranslations->setShape(QTabBar::RoundedNorth);
    TabSetTranslations->setExpanding(false);
    TabSetTranslations->setFont(TextViewFont(QStringLiteral("Tahoma"), 8, QFont::SansSerif));
    TabSetTranslations->hide();
    connect(TabSetTranslations, &QTabBar::currentChanged, this, [this](int Index) { TabSetTranslationsChange(Index); });
    layout->addWidget(TabSetTranslations);

    Splitter1 = new QSplitter(Qt::Vertical, content);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    // Stretch factor 1 lets the splitter take all spare height below the tab bar.
    layout->addWidget(Splitter1, 1);

    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(50);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Horizontal, Panel1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    panelLayout->addWidget(Splitter2);

    ListViewFileInfo = ReportList(Splitter2, "ListViewFileInfo", {{"Name", 100, 50}, {"Value", 0, 50, true}}, canChange);
    ListViewFileInfo->setMinimumWidth(100);
    AddFixedRows(ListViewFileInfo, FileInfoNames, std::size(FileInfoNames), false);
    ListViewFlags = ReportList(Splitter2, "ListViewFlags", {{"Flag", 0, 50, true}}, canChange);
    ListViewFlags->setMinimumWidth(100);
    AddFixedRows(ListViewFlags, FlagNames, std::size(FlagNames), true);
    // Extra width goes to the file information, not the flags.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);

    ListViewStrings = ReportList(Splitter1, "ListViewStrings", {{"Name", 100, 50}, {"Value", 0, 50, true}}, canChange);
    ListViewStrings->setMinimumSize(150, 50);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    // The fixed rows fit above the strings.
    const int rows = ListViewFileInfo->header()->sizeHint().height() +
                     int(std::size(FileInfoNames)) * ListViewFileInfo->sizeHintForRow(0) + 4;
    Splitter1->setSizes({rows, 200});
    Splitter2->setSizes({300, 130});
    FScrollBox->setWidget(content);
}

void TVersionResourceItemView::LoadView()
{
    // Loading stays on for the whole method, so the tab changes caused by removing and adding tabs
    // do not reload the strings halfway through.
    TLoadingScope loading(FLoading);
    auto* item = qobject_cast<TVersionResourceItem*>(ResourceItem());

    // Values and checks are cleared first, so a missing or wrong-typed item leaves the rows empty
    // instead of showing the previous resource.
    for (int i = 0; i < ListViewFileInfo->topLevelItemCount(); ++i) ListViewFileInfo->topLevelItem(i)->setText(1, QString());
    for (int i = 0; i < ListViewFlags->topLevelItemCount(); ++i)
        ListViewFlags->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    TabSetTranslations->hide();
    while (TabSetTranslations->count() > 0) TabSetTranslations->removeTab(0);

    if (item) {
        const QString values[] = {VersionToStr(item->FileVersion(), QLatin1Char('.')),
                                  VersionToStr(item->ProductVersion(), QLatin1Char('.')),
                                  TableName(FileOSHostNames(), item->FileOSHost()),
                                  TableName(FileOSShellNames(), item->FileOSShell()),
                                  TableName(FileTypeNames(), item->FileType()),
                                  FileSubTypeName(item->FileType(), item->FileSubType())};
        // The values array has the same six entries as FileInfoNames, in the same order.
        for (int i = 0; i < int(std::size(values)); ++i) ListViewFileInfo->topLevelItem(i)->setText(1, values[i]);

        const TVersionInfoFileFlags flags = item->FileFlags();
        for (int i = 0; i < int(std::size(FlagOrder)); ++i)
            ListViewFlags->topLevelItem(i)->setCheckState(0, flags.Contains(FlagOrder[i]) ? Qt::Checked : Qt::Unchecked);

        TVersionInfoTranslationList* translations = item->Translations();
        // With one translation or none, no tab is shown and every string is listed.
        if (translations->Count() > 1) {
            for (int i = 0; i < translations->Count(); ++i) TabSetTranslations->addTab(translations->LanguageName(i));
            TabSetTranslations->setCurrentIndex(0);
            TabSetTranslations->show();
        }
    }
    // This runs even without an item, which then just empties the string list.
    LoadStrings();
    FitReportColumns(ListViewFileInfo);
    FitReportColumns(ListViewFlags);
}

void TVersionResourceItemView::LoadStrings()
{
    TLoadingScope loading(FLoading);
    ListViewStrings->setUpdatesEnabled(false);
    ListViewStrings->clear();
    QList<QTreeWidgetItem*> rows;
    if (auto* item = qobject_cast<TVersionResourceItem*>(ResourceItem())) {
        // isVisibleTo asks about the tab bar relative to the view, so the view itself being hidden
        // does not drop the filter. A hidden bar gives -1, and all strings are listed.
        const int tab = TabSetTranslations->isVisibleTo(this) ? TabSetTranslations->currentIndex() : -1;
        const bool filtered = tab >= 0 && tab < item->Translations()->Count();
        const uint32_t translation = filtered ? item->Translations()->Items(tab) : 0;
        TVersionInfoStringList* strings = item->Strings();
        for (int i = 0; i < strings->Count(); ++i) {
            const TVersionInfoString* string = strings->Items(i);
            // Example: with tabs for two translations and the second selected, only strings whose
            // Translation equals Items(1) are listed.
            if (filtered && string->Translation() != translation) continue;
            // Rows are collected without a parent and added in one call while updates are off, so
            // the list repaints once.
            auto* row = new QTreeWidgetItem(QStringList{string->Key(), string->Value()});
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
            rows.append(row);
        }
    }
    ListViewStrings->addTopLevelItems(rows);
    ListViewStrings->setUpdatesEnabled(true);
    FitReportColumns(ListViewStrings);
}

void TVersionResourceItemView::TabSetTranslationsChange(int)
{
    // The load fills the strings itself once the tabs are made.
    if (!FLoading) LoadStrings();
}

// TVersionResourceItemViewFactory

bool TVersionResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return qobject_cast<TVersionResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemViewPtr TVersionResourceItemViewFactory::CreateView() { return std::make_shared<TVersionResourceItemView>(); }

void koResourceViewVersion_Initialize() { TVersionResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewVersion_Finalize() { TVersionResourceItemViewFactory::ClassInfo()->Unregister(); }
