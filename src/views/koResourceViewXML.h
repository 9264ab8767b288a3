// The preview of XML text (manifests above all): the document as a fully expanded, read-only tree whose
// lines are drawn as coloured markup in one of three colour schemes.
#pragma once

#include "platform/XmlDom.h"
#include "shell/koResourceView.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QTreeWidget>

#include <memory>
#include <utility>

class QAction;
class QMenu;
class QPalette;

enum TXmlViewColorScheme { csIE, csDelphi, csLorn };

// The data of one line of the tree. Name is the node name, or the content of a text, CDATA or comment
// node; Value is the data of a processing instruction after its target.
struct TXmlTreeNodeData {
    QString Name;
    QList<std::pair<QString, QString>> Attributes;
    TXmlNodeType NodeType = TXmlNodeType::Element;
    QString Value;
};

// The kinds of the pieces of a line, which pick their colour and style from the scheme.
enum TXmlPartKind : int {
    xpDelimiter = 0,
    xpElementName = 1,
    xpAttributeName = 2,
    xpAttributeValue = 3,
    xpText = 4,
    xpComment = 5,
    xpProcessingInstruction = 6,
    xpSelection = 7, // background of the selected line, colour only
};

struct TXmlLinePiece {
    QString Text;
    int Kind;
    bool operator==(const TXmlLinePiece& Other) const { return Text == Other.Text && Kind == Other.Kind; }
};

struct TXmlPartStyle {
    QColor Color;
    bool Bold;
};

// The pieces of a node's line, left to right; HasChildren picks ">" or " />" for an element. Line
// breaks and tabs show as blanks, and a piece longer than MaxXmlPieceLength characters is cut there
// with an ellipsis.
QList<TXmlLinePiece> XmlLinePieces(const TXmlTreeNodeData& Node, bool HasChildren);
inline constexpr int MaxXmlPieceLength = 1000;
// Window text and gray text come from Palette.
TXmlPartStyle XmlPartStyle(TXmlViewColorScheme Scheme, int Kind, const QPalette& Palette);

// The tree's node: it owns its line's data. Its children are made when it is first opened: a document
// of thousands of elements makes only the lines shown.
class TXmlTreeNode : public QTreeWidgetItem {
public:
    explicit TXmlTreeNode(TXmlTreeNodeData AData, TXmlNode ASource = {}, int APendingChildren = 0)
        : QTreeWidgetItem(UserType), Data(std::move(AData)), Source(ASource), PendingChildren(APendingChildren)
    {
    }
    TXmlTreeNodeData Data;
    // The document's node this line shows, and how many of its children are not made yet.
    TXmlNode Source;
    int PendingChildren;
    bool HasChildren() const { return childCount() > 0 || PendingChildren > 0; }
    int ChildRows() const { return childCount() + PendingChildren; }
};

class TXmlResourceItemView;

// The tree of the view: a left press on the glyph of a node with children toggles it.
class TXmlTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit TXmlTreeWidget(TXmlResourceItemView* View, QWidget* Parent);
    TXmlTreeNode* NodeOf(const QModelIndex& Index) const;
    QModelIndex IndexOf(QTreeWidgetItem* Node) const { return indexFromItem(Node); }

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    // No buttons and no lines: the lines draw their own glyph.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    TXmlResourceItemView* FView;
};

class TXmlResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit TXmlResourceItemView(QWidget* Parent = nullptr);
    QString GetCaption() override { return QStringLiteral("XML document"); }

    TXmlViewColorScheme ColorScheme() const { return FColorScheme; }
    // Repaints the tree at once; the expansion stays as it is.
    void SetColorScheme(TXmlViewColorScheme Value);

    // The glyphs of nodes with children: 0 collapsed, 1 expanded.
    const QIcon& Glyph(int Index) const { return FImageList[Index]; }
    static constexpr int GlyphSize = 12;
    // Where the line's text begins, from the left edge of the node's rectangle.
    static constexpr int TextIndent = GlyphSize + 2;
    // A document opens expanded level by level while the rows shown stay within this many (a manifest of
    // thousands of classes would lay out every line); its glyphs open the rest.
    static constexpr int ExpandedRowsMax = 2000;
    // Makes the node's children that are not made yet.
    void MakeChildren(QTreeWidgetItem* Node);
    // Text of more bytes is read on a worker; the tree is empty until then.
    static constexpr qsizetype ParseOnWorkerBytes = 64 * 1024;
    // The text is being read on a worker.
    bool Parsing() const { return FParsing; }

    QWidget* PanelError;
    QLabel* ImageError;
    QLabel* LabelError;
    TXmlTreeWidget* TreeViewXML;
    QMenu* PopupActionBar1;
    QAction* MenuColorScheme;
    QAction* MenuColorSchemeIE;
    QAction* MenuColorSchemeDelphi;
    QAction* MenuColorSchemeLorn;

protected:
    void LoadView() override;

private:
    // The line of Node, its children left to be made; nothing for text of blanks alone.
    TXmlTreeNode* MakeNode(const TXmlNode& Node) const;
    void MenuColorSchemeClick(QAction* Action);
    void ShowError(const QString& Message);
    // The lines of the document read, the first levels open.
    void ShowDocument(std::unique_ptr<TXmlDocument> Document);
    void ExpandWithin(int MaxRows);
    TXmlViewColorScheme FColorScheme = csIE;
    QIcon FImageList[2];
    // The document the lines show, kept for the children made as nodes open.
    std::unique_ptr<TXmlDocument> FDocument;
    bool FParsing = false;
    // Tells a reading on a worker whether its text is still the one to show.
    std::shared_ptr<bool> FShowing = std::make_shared<bool>(true);
};

class TXmlResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TXmlResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    // ASCII, UTF-16 or UTF-8 text that begins with "<?xml" or "<assembly", or UTF-16 text that begins
    // with "<?xml" with or without its byte-order mark. A UTF-8 byte-order mark is not taken.
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewXML_Initialize();
void koResourceViewXML_Finalize();
