/*
 * Shows an XML resource as a tree with one coloured line per node. LoadView reads the item's bytes
 * and parses them, on a worker thread for mid-sized data and directly otherwise. ShowDocument then
 * builds the top level and expands as many levels as fit within a row limit. Tree items are made
 * lazily: MakeNode records how many children a node will have, and MakeChildren builds them the
 * first time the node is opened, either by a click on its glyph or by ExpandWithin. XmlLinePieces
 * splits a node into typed text pieces, which the delegate draws and measures in the colours
 * XmlPartStyle picks for the current scheme.
 */
#include "koResourceViewXML.h"

#include "ReportListView.h"
#include "kinds/koResourceItemString.h"
#include "model/koResources.h"
#include "platform/BesideTheWindow.h"
#include "platform/Exceptions.h"
#include "platform/GraphUtil.h"
#include "platform/Streams.h"

#include <vector>
#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// A piece of one line: line breaks and tabs (with the blanks around them) become one blank, and
// nothing is longer than a line can usefully show.
QString OneLine(const QString& Text)
{
    QString result;
    result.reserve(std::min<qsizetype>(Text.size(), MaxXmlPieceLength + 1));
    qsizetype i = 0;
    // The loop stops once the result is one character over the limit, which is enough to know it
    // must be cut.
    while (i < Text.size() && result.size() <= MaxXmlPieceLength) {
        const QChar ch = Text.at(i);
        if (ch.isSpace()) {
            qsizetype end = i;
            bool breaks = false;
            // A run of white space holding anything but plain spaces, such as a newline or a tab,
            // becomes one space, while a run of plain spaces is kept as it is. So a, space,
            // newline, space, b gives "a b", and two plain spaces stay two.
            while (end < Text.size() && Text.at(end).isSpace()) {
                breaks = breaks || Text.at(end) != QLatin1Char(' ');
                ++end;
            }
            if (breaks)
                result += QLatin1Char(' ');
            else
                result += Text.mid(i, end - i);
            i = end;
        } else {
            // Other control characters below 0x20 become spaces too.
            result += ch.unicode() < 0x20 ? QChar(QLatin1Char(' ')) : ch;
            ++i;
        }
    }
    // The result is cut to the limit and ends with an ellipsis when it grew past the limit or text
    // was left unread. Text of exactly the limit ends without one.
    if (result.size() > MaxXmlPieceLength || i < Text.size()) {
        result.truncate(MaxXmlPieceLength);
        result += QChar(0x2026);
    }
    return result;
}

// True when no character is non-space. Used to drop text nodes that only hold layout.
bool IsBlankText(const QString& Text)
{
    for (const QChar ch : Text)
        if (!ch.isSpace()) return false;
    return true;
}

// Where an entry takes its colour from: its own Color, or the palette's window text or placeholder
// text.
enum TSystemColor { scNone, scWindowText, scGrayText };

struct TSchemeEntry {
    QRgb Color;
    TSystemColor System;
    bool Bold;
};

constexpr TSchemeEntry Rgb(QRgb Color, bool Bold = false) { return {Color, scNone, Bold}; }
constexpr TSchemeEntry WindowText(bool Bold = false) { return {0, scWindowText, Bold}; }
constexpr TSchemeEntry GrayText() { return {0, scGrayText, false}; }

// By scheme, then by part kind.
constexpr std::array<std::array<TSchemeEntry, 8>, 3> XMLColorSchemes = {{
    {{Rgb(0x0000FF), Rgb(0x800000), Rgb(0x800000), WindowText(true), WindowText(true), GrayText(), Rgb(0x0000FF),
      Rgb(0xA6CAF0)}},
    {{WindowText(), Rgb(0x000080, true), Rgb(0xFF0000), Rgb(0xFF0000), WindowText(), Rgb(0x008000), WindowText(),
      Rgb(0xA6CAF0)}},
    {{Rgb(0x0000FF), Rgb(0x800000, true), Rgb(0x800000), WindowText(true), Rgb(0x008000), GrayText(), Rgb(0x0000FF),
      Rgb(0xD8E4F8)}},
}};

// Draws the lines of the tree: glyph, then the pieces in the scheme's colours; its size hint is the
// whole drawn line, so hit testing and horizontal scrolling cover it.
class TXmlLineDelegate : public QStyledItemDelegate {
public:
    explicit TXmlLineDelegate(TXmlResourceItemView* View) : QStyledItemDelegate(View), FView(View) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        GuardedCall([&] {
            const TXmlTreeNode* node = FView->TreeViewXML->NodeOf(Index);
            ATELIER_ASSERT(node);
            Painter->save();
            const QRect rect = Option.rect;
            // The row is painted with the base colour first. Selection is drawn piece by piece
            // below, so only the text itself is highlighted, not the rest of the row.
            Painter->fillRect(rect, Option.palette.color(QPalette::Base));
            const bool hasChildren = node->HasChildren();
            // Only nodes with children get a glyph, vertically centred at the row's left edge. The
            // text always starts at TextIndent, with or without a glyph, so the lines align.
            if (hasChildren)
                FView->Glyph(node->isExpanded() ? 1 : 0)
                    .paint(Painter, QRect(rect.left(), rect.top() + (rect.height() - TXmlResourceItemView::GlyphSize) / 2,
                                          TXmlResourceItemView::GlyphSize, TXmlResourceItemView::GlyphSize));
            const bool selected = Option.state.testFlag(QStyle::State_Selected);
            const QColor selection = XmlPartStyle(FView->ColorScheme(), xpSelection, Option.palette).Color;
            int x = rect.left() + TXmlResourceItemView::TextIndent;
            for (const TXmlLinePiece& piece : XmlLinePieces(node->Data, hasChildren)) {
                const TXmlPartStyle style = XmlPartStyle(FView->ColorScheme(), piece.Kind, Option.palette);
                // Each piece is measured with its own bold setting, exactly as sizeHint measures
                // it; if the two differed, clicks and scrolling would not match the drawn text.
                QFont font = Option.font;
                font.setBold(style.Bold);
                const int width = QFontMetrics(font).horizontalAdvance(piece.Text);
                const QRect pieceRect(x, rect.top(), width, rect.height());
                if (selected) Painter->fillRect(pieceRect, selection);
                Painter->setFont(font);
                Painter->setPen(style.Color);
                Painter->drawText(pieceRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.Text);
                x += width;
            }
            Painter->restore();
        });
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const TXmlTreeNode* node = FView->TreeViewXML->NodeOf(Index);
        // An index without a node has no size.
        if (!node) return {};
        int width = TXmlResourceItemView::TextIndent;
        for (const TXmlLinePiece& piece : XmlLinePieces(node->Data, node->HasChildren())) {
            QFont font = Option.font;
            font.setBold(XmlPartStyle(FView->ColorScheme(), piece.Kind, Option.palette).Bold);
            width += QFontMetrics(font).horizontalAdvance(piece.Text);
        }
        // The row is two pixels taller than the larger of the font height and the glyph, and two
        // pixels wider than the text.
        const int height = std::max(QFontMetrics(Option.font).height(), TXmlResourceItemView::GlyphSize) + 2;
        return {width + 2, height};
    }

private:
    TXmlResourceItemView* FView;
};

// The tree draws no focus frame over the current line: the lines show selection themselves.
class TNoFocusFrameStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget) const override
    {
        // Every element except the focus rectangle is passed on to the base style.
        if (Element != PE_FrameFocusRect) QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    }
};

// Our own glyphs: a small box with a minus (expanded) or a plus (collapsed).
QIcon MakeGlyph(bool Expanded)
{
    const int size = TXmlResourceItemView::GlyphSize;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
    // The box spans 1 to size-2 on both axes. The minus runs from 3 to size-5 at the middle, and
    // the vertical stroke that makes it a plus is added only when collapsed.
    painter.drawRect(1, 1, size - 3, size - 3);
    painter.setPen(QColor(0x00, 0x00, 0x00));
    const int middle = (size - 1) / 2;
    painter.drawLine(3, middle, size - 5, middle);
    if (!Expanded) painter.drawLine(middle, 3, middle, size - 5);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QList<TXmlLinePiece> XmlLinePieces(const TXmlTreeNodeData& Node, bool HasChildren)
{
    QString prefix;
    QString suffix;
    int nameKind = xpElementName;
    QString name = OneLine(Node.Name);
    switch (Node.NodeType) {
    case TXmlNodeType::Text:
        name = name.trimmed();
        nameKind = xpText;
        break;
    case TXmlNodeType::CData:
        prefix = QStringLiteral("<![CDATA[");
        suffix = QStringLiteral("]]>");
        nameKind = xpText;
        break;
    case TXmlNodeType::ProcessingInstruction:
        prefix = QStringLiteral("<?");
        suffix = QStringLiteral(" ?>");
        nameKind = xpProcessingInstruction;
        break;
    case TXmlNodeType::Comment:
        prefix = QStringLiteral("<!--");
        suffix = QStringLiteral("-->");
        nameKind = xpComment;
        break;
    // Entity references and document types keep the element-name colour for their name.
    case TXmlNodeType::EntityReference:
        prefix = QStringLiteral("&");
        suffix = QStringLiteral(";");
        break;
    case TXmlNodeType::DocumentType:
        prefix = QStringLiteral("<!DOCTYPE ");
        suffix = QStringLiteral(">");
        break;
    // Elements and any unlisted type read as a tag; a node without children closes itself.
    default:
        prefix = QStringLiteral("<");
        suffix = HasChildren ? QStringLiteral(">") : QStringLiteral(" />");
        break;
    }
    // A processing instruction is one colour throughout.
    const bool instruction = Node.NodeType == TXmlNodeType::ProcessingInstruction;
    QList<TXmlLinePiece> pieces;
    auto add = [&](const QString& Text, int Kind) {
        // Empty texts add no piece, so an empty name or prefix leaves no zero-width piece behind.
        if (!Text.isEmpty()) pieces.append({Text, instruction ? int(xpProcessingInstruction) : Kind});
    };
    add(prefix, xpDelimiter);
    add(name, nameKind);
    // Attributes with empty values are skipped. Example: a childless element item with attribute
    // id of value 1 gives the pieces '<', 'item', ' id', '="', '1', '"' and ' />'.
    for (const auto& [attribute, value] : Node.Attributes) {
        if (value.isEmpty()) continue;
        add(QLatin1Char(' ') + attribute, xpAttributeName);
        add(QStringLiteral("=\""), xpDelimiter);
        add(OneLine(value), xpAttributeValue);
        add(QStringLiteral("\""), xpDelimiter);
    }
    // An instruction's value follows its name and attributes, trimmed and on one line.
    if (instruction && !Node.Value.isEmpty()) add(QLatin1Char(' ') + OneLine(Node.Value).trimmed(), xpProcessingInstruction);
    add(suffix, xpDelimiter);
    return pieces;
}

TXmlPartStyle XmlPartStyle(TXmlViewColorScheme Scheme, int Kind, const QPalette& Palette)
{
    // Both indexes go straight into the table, so the scheme and kind must lie in the asserted
    // ranges. The table's rows follow the scheme enum and its columns follow the part kinds.
    ATELIER_ASSERT(Scheme >= csIE && Scheme <= csLorn && Kind >= 0 && Kind <= xpSelection);
    const TSchemeEntry& entry = XMLColorSchemes[Scheme][Kind];
    switch (entry.System) {
    // System entries take the palette's active colours, so they follow the theme; gray text maps
    // to the placeholder colour.
    case scWindowText: return {Palette.color(QPalette::Active, QPalette::WindowText), entry.Bold};
    case scGrayText: return {Palette.color(QPalette::Active, QPalette::PlaceholderText), entry.Bold};
    case scNone: break;
    }
    return {QColor::fromRgb(entry.Color), entry.Bold};
}

// TXmlTreeWidget

TXmlTreeWidget::TXmlTreeWidget(TXmlResourceItemView* View, QWidget* Parent) : QTreeWidget(Parent), FView(View) {}

TXmlTreeNode* TXmlTreeWidget::NodeOf(const QModelIndex& Index) const
{
    QTreeWidgetItem* item = itemFromIndex(Index);
    // Only items of UserType are taken to be nodes; any other item gives null.
    return item && item->type() == QTreeWidgetItem::UserType ? static_cast<TXmlTreeNode*>(item) : nullptr;
}

void TXmlTreeWidget::mousePressEvent(QMouseEvent* Event)
{
    GuardedCall([&] {
        // Only a left click within the glyph's width on a node with children toggles it. The
        // tree's own expanding is switched off in the constructor, so this is the user's only way
        // to open a node.
        if (Event->button() == Qt::LeftButton) {
            const QPoint point = Event->position().toPoint();
            const QModelIndex index = indexAt(point);
            TXmlTreeNode* node = index.isValid() ? NodeOf(index) : nullptr;
            const QRect rect = index.isValid() ? visualRect(index) : QRect();
            if (node && node->HasChildren() && point.x() >= rect.left() &&
                point.x() < rect.left() + TXmlResourceItemView::GlyphSize) {
                // The scroll position is kept across the toggle. Children are made before the
                // first opening, the layout is run at once, and the old value is put back so the
                // view does not jump.
                const int top = verticalScrollBar()->value();
                if (!node->isExpanded()) FView->MakeChildren(node);
                node->setExpanded(!node->isExpanded());
                executeDelayedItemsLayout();
                verticalScrollBar()->setValue(top);
            }
        }
        // The press still goes to the tree afterwards, so the line is also selected.
        QTreeWidget::mousePressEvent(Event);
    });
}

// TXmlResourceItemView

TXmlResourceItemView::TXmlResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    // Index 0 is the collapsed glyph and 1 the expanded one, matching how the delegate picks them.
    FImageList[0] = MakeGlyph(false);
    FImageList[1] = MakeGlyph(true);

    QVBoxLayout* layout = CreateErrorStripColumn(this, PanelError, ImageError, LabelError);
    auto* margins = new QVBoxLayout;
    margins->setContentsMargins(2, 2, 2, 2);
    // The light border around the tree.
    QWidget* border = CreateColorPanel(this, cl3DLight(), 1);
    border->setObjectName(QStringLiteral("Panel1"));
    TreeViewXML = new TXmlTreeWidget(this, border);
    TreeViewXML->setObjectName(QStringLiteral("TreeViewXML"));
    TreeViewXML->setFrameShape(QFrame::NoFrame);
    TreeViewXML->setHeaderHidden(true);
    TreeViewXML->setColumnCount(1);
    TreeViewXML->header()->setStretchLastSection(false);
    TreeViewXML->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TreeViewXML->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TreeViewXML->setRootIsDecorated(false);
    // Nodes open only through the glyph click or ExpandWithin, and both build the children first.
    TreeViewXML->setItemsExpandable(false);
    TreeViewXML->setExpandsOnDoubleClick(false);
    TreeViewXML->setIndentation(19);
    // Every line has the same height, which lets the tree skip measuring each row's height.
    TreeViewXML->setUniformRowHeights(true);
    TreeViewXML->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewXML->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewXML->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeViewXML->setAllColumnsShowFocus(true);
    TreeViewXML->viewport()->setCursor(Qt::PointingHandCursor);
    // The lines draw their own selection behind the text; the style's own would cover the row.
    QPalette palette = TreeViewXML->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
    TreeViewXML->setPalette(palette);
    TreeViewXML->setItemDelegate(new TXmlLineDelegate(this));
    // The proxy style is parented to the tree because setStyle does not take ownership, so it is
    // deleted together with the tree.
    auto* style = new TNoFocusFrameStyle;
    style->setParent(TreeViewXML);
    TreeViewXML->setStyle(style);
    border->layout()->addWidget(TreeViewXML);
    margins->addWidget(border);
    layout->addLayout(margins, 1);

    PopupActionBar1 = new QMenu(this);
    PopupActionBar1->setObjectName(QStringLiteral("PopupActionBar1"));
    QMenu* schemes = PopupActionBar1->addMenu(QStringLiteral("Color Scheme"));
    MenuColorScheme = schemes->menuAction();
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    auto addScheme = [&](const QString& Caption, TXmlViewColorScheme Scheme) {
        QAction* action = schemes->addAction(Caption);
        action->setCheckable(true);
        // Each action carries its scheme as data; the click handler and SetColorScheme both rely
        // on it.
        action->setData(int(Scheme));
        action->setChecked(Scheme == FColorScheme);
        group->addAction(action);
        return action;
    };
    MenuColorSchemeIE = addScheme(QStringLiteral("Internet Explorer"), csIE);
    MenuColorSchemeDelphi = addScheme(QStringLiteral("Delphi"), csDelphi);
    MenuColorSchemeLorn = addScheme(QStringLiteral("Lorn"), csLorn);
    connect(group, &QActionGroup::triggered, this, [this](QAction* Action) { GuardedCall([&] { MenuColorSchemeClick(Action); }); });
    TreeViewXML->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup opens at the click point, mapped from the viewport to screen coordinates.
    connect(TreeViewXML, &QWidget::customContextMenuRequested, this, [this](const QPoint& Point) {
        GuardedCall([&] { PopupActionBar1->popup(TreeViewXML->viewport()->mapToGlobal(Point)); });
    });
}

void TXmlResourceItemView::SetColorScheme(TXmlViewColorScheme Value)
{
    if (FColorScheme == Value) return;
    FColorScheme = Value;
    // Checks the matching menu entry when the scheme is set from code; the exclusive group
    // unchecks the rest.
    for (QAction* action : {MenuColorSchemeIE, MenuColorSchemeDelphi, MenuColorSchemeLorn})
        if (action->data().toInt() == int(Value)) action->setChecked(true);
    // Bold pieces change the width of the lines.
    TreeViewXML->doItemsLayout();
    TreeViewXML->viewport()->update();
}

void TXmlResourceItemView::MenuColorSchemeClick(QAction* Action)
{
    SetColorScheme(static_cast<TXmlViewColorScheme>(Action->data().toInt()));
}

void TXmlResourceItemView::ShowError(const QString& Message)
{
    // The tree is cleared before the document is reset, since its nodes keep their source node for
    // building children later.
    TreeViewXML->clear();
    FDocument.reset();
    LabelError->setText(Message);
    PanelError->show();
}

TXmlTreeNode* TXmlResourceItemView::MakeNode(const TXmlNode& Node) const
{
    TXmlTreeNodeData data;
    data.NodeType = Node.NodeType();
    switch (data.NodeType) {
    case TXmlNodeType::Text:
        // White space between elements is layout, not content.
        data.Name = Node.Text();
        // Blank text gives no node at all, so callers must skip null results.
        if (IsBlankText(data.Name)) return nullptr;
        break;
    case TXmlNodeType::CData:
    case TXmlNodeType::Comment: data.Name = Node.Text(); break;
    case TXmlNodeType::ProcessingInstruction:
        data.Name = Node.NodeName();
        data.Value = Node.Text();
        break;
    default: data.Name = Node.NodeName(); break;
    }
    // Only elements count children, so other types show no glyph whatever their source holds.
    // Blank text is left out of the count just as MakeNode drops it, so the count equals the nodes
    // MakeChildren will make.
    int children = 0;
    if (data.NodeType == TXmlNodeType::Element) {
        for (const auto& [prefix, uri] : Node.NamespaceDeclarations())
            if (!uri.isEmpty())
                data.Attributes.append({prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix, uri});
        for (const auto& attribute : Node.Attributes())
            if (!attribute.second.isEmpty()) data.Attributes.append(attribute);
        // Entities are not expanded: a reference's children would be its declaration, shared by every
        // reference (and nested declarations multiply). The document type's declarations are left out too.
        for (const TXmlNode& child : Node.ChildNodes())
            if (child.NodeType() != TXmlNodeType::Text || !IsBlankText(child.Text())) ++children;
    }
    auto* node = new TXmlTreeNode(std::move(data), Node, children);
    node->setText(0, node->Data.Name);
    // ShowIndicator marks the node as openable before its children exist.
    if (children > 0) node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return node;
}

void TXmlResourceItemView::MakeChildren(QTreeWidgetItem* Item)
{
    auto* node = Item && Item->type() == QTreeWidgetItem::UserType ? static_cast<TXmlTreeNode*>(Item) : nullptr;
    // Runs once per node: PendingChildren is cleared first, so any later call returns at once.
    if (!node || node->PendingChildren == 0) return;
    node->PendingChildren = 0;
    QList<QTreeWidgetItem*> children;
    for (const TXmlNode& child : node->Source.ChildNodes())
        if (TXmlTreeNode* made = MakeNode(child)) children << made;
    // All at once: the tree hears of them once.
    node->addChildren(children);
    // With the children in place, the indicator follows the real child count.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TXmlResourceItemView::ExpandWithin(int MaxRows)
{
    // Level by level from the top, each node whose children still fit: the first that does not ends it.
    int rows = TreeViewXML->topLevelItemCount();
    std::vector<QTreeWidgetItem*> level;
    for (int i = 0; i < TreeViewXML->topLevelItemCount(); ++i) level.push_back(TreeViewXML->topLevelItem(i));
    while (!level.empty()) {
        std::vector<QTreeWidgetItem*> next;
        for (QTreeWidgetItem* item : level) {
            // Every item in the tree is made as a TXmlTreeNode by MakeNode or ShowDocument, which
            // is what this cast relies on.
            auto* node = static_cast<TXmlTreeNode*>(item);
            const int count = node->ChildRows();
            if (count == 0) continue;
            // The whole expansion stops at the first node that would overflow, even if later nodes
            // are smaller. Example: with a limit of 10 and three top rows, a first node with 5
            // children makes 8 rows; if the second has 4, 12 is over 10, so nothing more opens.
            if (rows + count > MaxRows) return;
            MakeChildren(node);
            node->setExpanded(true);
            rows += count;
            for (int i = 0; i < node->childCount(); ++i) next.push_back(node->child(i));
        }
        level = std::move(next);
    }
}

void TXmlResourceItemView::LoadView()
{
    *FShowing = false;
    FShowing = std::make_shared<bool>(true);
    FParsing = false;
    TreeViewXML->clear();
    FDocument.reset();
    PanelError->hide();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    TMemoryStream data;
    // The item's raw bytes are read through a memory stream from its start.
    item->SaveToStream(data);
    data.SetPosition(0);
    QByteArray bytes = data.ReadBytes(data.Size());
    // Past what the reader takes it refuses at once, without reading.
    if (bytes.size() <= ParseOnWorkerBytes || bytes.size() > MaxXmlSize) {
        try {
            ShowDocument(TXmlDocument::Parse(bytes));
        } catch (const EXmlError& error) {
            ShowError(error.Message());
        }
        return;
    }
    // The document is the worker's alone until it is handed over; the window's thread makes only its lines.
    FParsing = true;
    struct TParsed {
        std::unique_ptr<TXmlDocument> Document;
        QString Failure;
    };
    HandOverBesideTheWindow<TParsed>(
        this, FShowing,
        [bytes = std::move(bytes)] {
            TParsed parsed;
            try {
                parsed.Document = TXmlDocument::Parse(bytes);
            } catch (const EXmlError& error) {
                parsed.Failure = error.Message();
            } catch (const std::bad_alloc&) {
                parsed.Failure = QStringLiteral("Out of memory");
            }
            return parsed;
        },
        [this](TParsed Parsed) {
            FParsing = false;
            if (Parsed.Document) ShowDocument(std::move(Parsed.Document));
            else ShowError(Parsed.Failure);
        });
}

void TXmlResourceItemView::ShowDocument(std::unique_ptr<TXmlDocument> Document)
{
    FDocument = std::move(Document);
    QList<QTreeWidgetItem*> top;
    if (FDocument->HasDeclaration()) {
        // The XML declaration appears as an instruction node named xml. XmlLinePieces drops its
        // empty attributes, so a declaration without standalone shows only version and encoding.
        TXmlTreeNodeData declaration{QStringLiteral("xml"), {}, TXmlNodeType::ProcessingInstruction, {}};
        declaration.Attributes = {{QStringLiteral("version"), FDocument->Version()},
                                  {QStringLiteral("encoding"), FDocument->Encoding()},
                                  {QStringLiteral("standalone"), FDocument->Standalone()}};
        auto* node = new TXmlTreeNode(std::move(declaration));
        node->setText(0, node->Data.Name);
        top << node;
    }
    for (const TXmlNode& child : FDocument->DocumentNode().ChildNodes())
        if (TXmlTreeNode* node = MakeNode(child)) top << node;
    TreeViewXML->addTopLevelItems(top);
    // Levels open only while the total number of rows stays within ExpandedRowsMax.
    ExpandWithin(ExpandedRowsMax);
    if (TreeViewXML->topLevelItemCount() > 0)
        TreeViewXML->scrollToItem(TreeViewXML->topLevelItem(0), QAbstractItemView::PositionAtTop);
}

// Factories

bool TXmlResourceItemViewFactory::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    // Only data that passes one of the text checks is considered.
    if (!Data || !(IsASCIIText(*Data) || IsUnicodeText(*Data) || IsUTF8Text(*Data))) return false;
    // The declaration opening in little-endian UTF-16, matched below both with and without a
    // leading byte order mark.
    static const QByteArray utf16Declaration("<\0?\0x\0m\0l\0", 10);
    // Any of the four openings at offset 0 claims the data: an XML declaration or an assembly
    // element in single-byte text, or the UTF-16 declaration.
    return MatchSignature(Data, QByteArrayLiteral("<?xml"), {}, 0) ||
           MatchSignature(Data, QByteArrayLiteral("<assembly"), {}, 0) ||
           MatchSignature(Data, QByteArrayLiteral("\xFF\xFE") + utf16Declaration, {}, 0) ||
           MatchSignature(Data, utf16Declaration, {}, 0);
}

IResourceItemViewPtr TXmlResourceItemViewFactory::CreateView() { return std::make_shared<TXmlResourceItemView>(); }

void koResourceViewXML_Initialize() { TXmlResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewXML_Finalize() { TXmlResourceItemViewFactory::ClassInfo()->Unregister(); }
