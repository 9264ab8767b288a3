/*
 * Shows a string table as a list of ID and caption rows built on demand. TStringListModel holds
 * only a row count, which LoadView sets from the item's string count. The model asks
 * ListViewStringsData for each row's text only when the list shows that row. Captions are shown
 * with backslash, CR, LF and tab escaped by EscapedText, and UnescapedText reverses that. The
 * factory takes any item that is a TCustomStringResourceItem.
 */
#include "koResourceViewString.h"

#include "ListRowsModel.h"
#include "ReportListView.h"
#include "kinds/koResourceItemString.h"

#include <QAbstractTableModel>
#include <QTreeView>

// The backslash is doubled so each escape stays unambiguous: a real tab becomes \t, while a
// backslash followed by n becomes \\n, which UnescapedText turns back into a backslash and n, not
// a line break.
QString EscapedText(const QString& Text)
{
    QString line;
    line.reserve(Text.size() + 8);
    for (const QChar c : Text) {
        switch (c.unicode()) {
        case '\\':
            line += QLatin1String("\\\\");
            break;
        case '\r':
            line += QLatin1String("\\r");
            break;
        case '\n':
            line += QLatin1String("\\n");
            break;
        case '\t':
            line += QLatin1String("\\t");
            break;
        default:
            line += c;
        }
    }
    return line;
}

QString UnescapedText(const QString& Text)
{
    QString text;
    text.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // Past the end, next is a null QChar, so a trailing backslash is copied as it is.
        const QChar next = i + 1 < Text.size() ? Text[i + 1] : QChar();
        // A backslash not followed by r, n, t or another backslash is ordinary text; \x stays \x.
        if (Text[i] != QLatin1Char('\\') || (next != QLatin1Char('r') && next != QLatin1Char('n') && next != QLatin1Char('t') &&
                                               next != QLatin1Char('\\'))) {
            text += Text[i];
            continue;
        }
        text += next == QLatin1Char('r') ? QChar('\r') : next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('t') ? QChar('\t') : next;
        // Skips the escape letter that was just consumed with its backslash.
        ++i;
    }
    return text;
}

// Rows on demand: a table of tens of thousands of strings costs nothing until rows are shown.
class TStringListModel : public TListRowsModel {
public:
    explicit TStringListModel(TStringResourceItemView* View) : TListRowsModel(2, View), FView(View) {}

    void SetCount(int Count)
    {
        // A reset rather than row inserts: the list forgets every row and asks again only for the
        // rows it shows.
        beginResetModel();
        FCount = Count;
        endResetModel();
    }
    // A flat list: no row has children.
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : FCount; }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (Role != Qt::DisplayRole || !Index.isValid()) return {};
        QString id, caption;
        // A row past the table's current end shows empty.
        if (!FView->ListViewStringsData(Index.row(), id, caption)) return {};
        return Index.column() == 0 ? id : caption;
    }

private:
    TStringResourceItemView* FView;
    int FCount = 0;
};

TStringResourceItemView::TStringResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    // Set while the list is built, so that its own first selection and focus pass.
    TLoadingScope building(FLoading);
    ListViewStrings = new QTreeView(this);
    ListViewStrings->setObjectName(QStringLiteral("ListViewStrings"));
    FModel = new TStringListModel(this);
    ListViewStrings->setModel(FModel);
    ListViewStrings->setMinimumSize(150, 100);
    SetupReportList(ListViewStrings, {{"ID", 80, 50}, {"Caption", 0, 50, true}}, [this] { return FLoading; });
    const TListFrame frame = CreateListFrame(this, ListViewStrings);
    Panel2 = frame.Panel2;
    Panel1 = frame.Panel1;
}

QString TStringResourceItemView::GetCaption()
{
    const QString caption = ItemCaption();
    return caption.isEmpty() ? QStringLiteral("String table") : caption;
}

TCustomStringResourceItem* TStringResourceItemView::StringItem() const
{
    return qobject_cast<TCustomStringResourceItem*>(ResourceItem());
}

void TStringResourceItemView::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemView::ResourceItemNotification(Item, Notification);
    // Once the view has no item, the count drops to zero so the list stops asking for rows of a
    // table it no longer has.
    if (Notification == rnUnsubscribe && !ResourceItem()) FModel->SetCount(0);
}

void TStringResourceItemView::LoadView()
{
    TLoadingScope loading(FLoading);
    TCustomStringResourceItem* item = StringItem();
    // Only the count is read here; no string text is fetched.
    FModel->SetCount(item ? item->Strings()->Count() : 0);
    FitReportColumns(ListViewStrings);
}

bool TStringResourceItemView::ListViewStringsData(int Index, QString& ID, QString& Caption) const
{
    // The count was taken at the last load; the table may have fewer strings by now.
    TCustomStringResourceItem* item = StringItem();
    // Checked against the table's current count, not the count set at the last load.
    if (!item || Index < 0 || Index >= item->Strings()->Count()) return false;
    const TResourceStringsString* string = item->Strings()->Items(Index);
    ID = string->DisplayName();
    // Escaped so that a multi-line string stays on one row.
    Caption = EscapedText(string->Value());
    return true;
}

// TStringResourceItemViewFactory

bool TStringResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem)
{
    // Any kind of string item; any other item is left to other views.
    return qobject_cast<TCustomStringResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemViewPtr TStringResourceItemViewFactory::CreateView() { return std::make_shared<TStringResourceItemView>(); }

void koResourceViewString_Initialize() { TStringResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewString_Finalize() { TStringResourceItemViewFactory::ClassInfo()->Unregister(); }
