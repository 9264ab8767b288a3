/*
 * Builds the modal plain-text dialog and the Qt-backed helper it uses for its modal show, file
 * choice and one-line input. The constructor wires toolbar and context-menu actions to the text
 * control, and routes the file and search commands through GuardedCall and the ITextEditorDialogs
 * object that Dialogs() returns: the one passed in, or one the form makes on first use. SetText
 * records the original string and its line break. Text hands that original back untouched until
 * the document is modified, and otherwise turns the control's LF breaks into the recorded one.
 * Loading picks an encoding from a byte-order mark, then UTF-8, then a fixed code page; saving
 * writes UTF-8 through QSaveFile.
 */
#include "koAtelierTextEditor.h"

#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/FileDialogFolder.h"
#include "shell/MainFormPrompts.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Filters in the "Description|pattern" form that DialogFilterToNameFilters turns into Qt name
// filters; the file commands join the two with '|', text files first, so they are chosen first.
const char* const STextFilter = "Text files (*.txt)|*.txt";
const char* const SAllFilter = "All files (*.*)|*.*";
// Code page handed to CodePageToUnicode when the bytes carry no byte-order mark and are not valid
// UTF-8.
const uint32_t AnsiCodePage = 1252;

// Forwards each request to Qt's own modal dialogs. The file dialogs start in FileDialogFolder when
// FileName is empty, and each choice goes to NoteFileDialogChoice before the result is judged; a
// cancelled dialog gives an empty choice.
class TQtTextEditorDialogs : public ITextEditorDialogs {
public:
    int ExecuteModal(QDialog& Form) override { return Form.exec(); }
    bool ExecuteOpen(QWidget* Parent, const QString& Filter, QString& FileName) override
    {
        const QStringList filters = DialogFilterToNameFilters(Filter);
        FileName = QFileDialog::getOpenFileName(Parent, QString(), FileName.isEmpty() ? FileDialogFolder() : FileName,
                                                   filters.join(QStringLiteral(";;")));
        NoteFileDialogChoice(FileName);
        return !FileName.isEmpty();
    }
    bool ExecuteSave(QWidget* Parent, const QString& Filter, QString& FileName) override
    {
        const QStringList filters = DialogFilterToNameFilters(Filter);
        FileName = QFileDialog::getSaveFileName(Parent, QString(), FileName.isEmpty() ? FileDialogFolder() : FileName,
                                                   filters.join(QStringLiteral(";;")));
        NoteFileDialogChoice(FileName);
        return !FileName.isEmpty();
    }
    // Value is left untouched on cancel, so the caller keeps its default; an accepted empty string
    // still returns true.
    bool InputText(QWidget* Parent, const QString& Caption, const QString& Prompt, QString& Value) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(Parent, Caption, Prompt, QLineEdit::Normal, Value, &ok);
        if (ok) Value = text;
        return ok;
    }
};

// The break a text uses: CR LF when it has one, else CR when it has one, else LF.
QString LineBreakOf(const QString& Text)
{
    // The tests run in this order, so a mixed text such as "a\r\nb\rc" counts as CR LF, and a text
    // with no break at all gets LF.
    if (Text.contains(QLatin1String("\r\n"))) return QStringLiteral("\r\n");
    if (Text.contains(QLatin1Char('\r'))) return QStringLiteral("\r");
    return QStringLiteral("\n");
}

// The action is added to Owner, and its shortcut is limited to WidgetWithChildrenShortcut, so it
// fires while focus is in the dialog or any of its children; an empty Key leaves the action
// without a shortcut.
QAction* MakeAction(QWidget* Owner, const QString& Caption, const QString& Hint, const QIcon& Icon,
                    const QKeySequence& Key = {})
{
    auto* action = new QAction(Icon, Caption, Owner);
    action->setToolTip(Hint);
    action->setStatusTip(Hint);
    if (!Key.isEmpty()) {
        action->setShortcut(Key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    Owner->addAction(action);
    return action;
}

} // namespace

std::unique_ptr<ITextEditorDialogs> CreateTextEditorDialogs() { return std::make_unique<TQtTextEditorDialogs>(); }

// The caller keeps ownership of Dialogs, which may be null; the window is a Qt::Tool window with
// maximise and close buttons.
TFormTextEditor::TFormTextEditor(QWidget* AOwner, ITextEditorDialogs* Dialogs)
    : QDialog(AOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      FDialogs(Dialogs)
{
    setObjectName(QStringLiteral("FormTextEditor"));
    setWindowTitle(QStringLiteral("Edit text"));
    setSizeGripEnabled(true);
    resize(363, 256);

    QStyle* style = this->style();
    FileOpen1 = MakeAction(this, QStringLiteral("&Open..."), QStringLiteral("Open a text file"),
                           style->standardIcon(QStyle::SP_DialogOpenButton), QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSaveAs1 = MakeAction(this, QStringLiteral("Save &As..."), QStringLiteral("Save the text in a file"),
                             style->standardIcon(QStyle::SP_DialogSaveButton));
    EditCut1 = MakeAction(this, QStringLiteral("Cu&t"), QStringLiteral("Cut the selection to the clipboard"),
                          QIcon(QStringLiteral(":/res/BITMAP/EDIT_CUT")), QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopy1 = MakeAction(this, QStringLiteral("&Copy"), QStringLiteral("Copy the selection to the clipboard"),
                           QIcon(QStringLiteral(":/res/BITMAP/EDIT_COPY")), QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPaste1 = MakeAction(this, QStringLiteral("&Paste"), QStringLiteral("Insert the clipboard's text"),
                            QIcon(QStringLiteral(":/res/BITMAP/EDIT_PASTE")), QKeySequence(Qt::CTRL | Qt::Key_V));
    EditDelete1 = MakeAction(this, QStringLiteral("&Delete"), QStringLiteral("Delete the selection"),
                             QIcon(QStringLiteral(":/res/BITMAP/EDIT_DELETE")), QKeySequence(Qt::Key_Delete));
    EditUndo1 = MakeAction(this, QStringLiteral("&Undo"), QStringLiteral("Undo the last change"),
                           QIcon(QStringLiteral(":/res/BITMAP/EDIT_UNDO")), QKeySequence(Qt::CTRL | Qt::Key_Z));
    SearchFind1 = MakeAction(this, QStringLiteral("&Find..."), QStringLiteral("Find a text"), QIcon(),
                             QKeySequence(Qt::CTRL | Qt::Key_F));
    SearchReplace1 = MakeAction(this, QStringLiteral("&Replace"), QStringLiteral("Replace a text"), QIcon());

    ToolActionBar2 = new QToolBar(this);
    ToolActionBar2->setObjectName(QStringLiteral("ToolActionBar2"));
    ToolActionBar2->setIconSize(QSize(16, 16));
    ToolActionBar2->addActions({FileOpen1, FileSaveAs1});
    ToolActionBar2->addSeparator();
    ToolActionBar2->addActions({EditCut1, EditCopy1, EditPaste1, EditDelete1});
    ToolActionBar2->addSeparator();
    ToolActionBar2->addAction(EditUndo1);
    ToolActionBar2->addSeparator();
    ToolActionBar2->addActions({SearchFind1, SearchReplace1});

    EditText = new QPlainTextEdit(this);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditText->setTabChangesFocus(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    EditText->setFont(font);
    PopupMenu = new QMenu(this);
    PopupMenu->addActions({EditCut1, EditCopy1, EditPaste1});
    PopupMenu->addSeparator();
    PopupMenu->addAction(EditDelete1);
    EditText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(EditText->viewport()->mapToGlobal(at)); });

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(ToolActionBar2);
    layout->addWidget(EditText, 1);
    layout->addLayout(buttons);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The file and search commands may raise, for instance on a file that cannot be read or
    // written, so they run inside GuardedCall; the clipboard and undo actions go straight to the
    // control.
    connect(FileOpen1, &QAction::triggered, this, [this] { GuardedCall([this] { FileOpen1Accept(); }); });
    connect(FileSaveAs1, &QAction::triggered, this, [this] { GuardedCall([this] { FileSaveAs1Accept(); }); });
    connect(EditCut1, &QAction::triggered, EditText, &QPlainTextEdit::cut);
    connect(EditCopy1, &QAction::triggered, EditText, &QPlainTextEdit::copy);
    connect(EditPaste1, &QAction::triggered, EditText, &QPlainTextEdit::paste);
    connect(EditDelete1, &QAction::triggered, this, [this] { EditText->textCursor().removeSelectedText(); });
    connect(EditUndo1, &QAction::triggered, EditText, &QPlainTextEdit::undo);
    connect(SearchFind1, &QAction::triggered, this, [this] { GuardedCall([this] { SearchFind1Execute(); }); });
    connect(SearchReplace1, &QAction::triggered, this, [this] { GuardedCall([this] { SearchReplace1Execute(); }); });
    // Cut, Copy, Delete and Undo follow the selection and the undo stack through these two
    // signals; Paste stays enabled.
    connect(EditText, &QPlainTextEdit::selectionChanged, this, [this] { UpdateActions(); });
    connect(EditText, &QPlainTextEdit::undoAvailable, this, [this] { UpdateActions(); });
    EditText->setFocus();
    UpdateActions();
}

TFormTextEditor::~TFormTextEditor() = default;

// Falls back to Qt dialogs made once and owned by the form, so a test can pass a scripted object
// instead, and the form never deletes an object it was given.
ITextEditorDialogs& TFormTextEditor::Dialogs()
{
    if (FDialogs) return *FDialogs;
    if (!FOwnDialogs) FOwnDialogs = CreateTextEditorDialogs();
    return *FOwnDialogs;
}

QString TFormTextEditor::Text() const
{
    // An unmodified text returns FOriginal exactly as it was set. Otherwise the control's plain
    // text holds LF for each break. Example: after SetText("a\r\nb") and typing "X" at the end,
    // toPlainText gives "a\nbX" and the result is "a\r\nbX".
    if (!EditText->document()->isModified()) return FOriginal;
    QString text = EditText->toPlainText();
    if (FLineBreak != QLatin1String("\n")) text.replace(QLatin1Char('\n'), FLineBreak);
    return text;
}

void TFormTextEditor::SetText(const QString& Value)
{
    // FOriginal and FLineBreak are set before the control is filled, and the modified flag is
    // cleared afterwards, so Text() answers with FOriginal until the person edits.
    FOriginal = Value;
    FLineBreak = LineBreakOf(Value);
    EditText->setPlainText(Value);
    EditText->document()->setModified(false);
    UpdateActions();
}

bool TFormTextEditor::Execute()
{
    // Centres the form on the owner's top-level window frame, not on the owner widget itself.
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - rect().center());
    }
    return Dialogs().ExecuteModal(*this) == QDialog::Accepted;
}

void TFormTextEditor::UpdateActions()
{
    const bool selected = EditText->textCursor().hasSelection();
    EditCut1->setEnabled(selected);
    EditCopy1->setEnabled(selected);
    EditDelete1->setEnabled(selected);
    EditUndo1->setEnabled(EditText->document()->isUndoAvailable());
}

QString TFormTextEditor::LoadTextFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
        encoding && bytes.size() >= 2) {
        // Only a byte-order mark names an encoding here.
        const bool marked = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        if (marked) {
            QStringDecoder decoder(*encoding);
            return decoder.decode(bytes);
        }
    }
    // The whole buffer is decoded without state carried between calls, so hasError tells whether
    // any byte sequence was invalid UTF-8; such bytes go to the ANSI code page instead.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return CodePageToUnicode(bytes, AnsiCodePage);
}

void TFormTextEditor::SaveTextFile(const QString& FileName, const QString& Text)
{
    // QSaveFile writes a temporary file and replaces FileName only on commit, so a failed write
    // leaves an existing file as it was; all three failures raise the same error.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text.toUtf8()) < 0 || !file.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
}

void TFormTextEditor::FileOpen1Accept()
{
    QString fileName;
    // fileName starts empty, so the dialog opens in FileDialogFolder; a cancel returns without
    // touching the text.
    if (!Dialogs().ExecuteOpen(this, QString::fromLatin1(STextFilter) + QLatin1Char('|') + QString::fromLatin1(SAllFilter), fileName))
        return;
    // LoadTextFile raises before the document is touched when the file cannot be opened.
    const QString text = LoadTextFile(fileName);
    // Loaded text is a change the undo command can take back.
    QTextCursor cursor(EditText->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

void TFormTextEditor::FileSaveAs1Accept()
{
    QString fileName;
    if (!Dialogs().ExecuteSave(this, QString::fromLatin1(STextFilter) + QLatin1Char('|') + QString::fromLatin1(SAllFilter), fileName))
        return;
    // Text() keeps the breaks of the text that was set, so an unedited text is saved unchanged, in
    // UTF-8.
    SaveTextFile(fileName, Text());
}

void TFormTextEditor::SearchFind1Execute()
{
    // The last text searched for is offered first; before any search, the selection is offered.
    QString text = FFindText.isEmpty() ? EditText->textCursor().selectedText() : FFindText;
    if (!Dialogs().InputText(this, QStringLiteral("Find"), QStringLiteral("Text to find:"), text) || text.isEmpty()) return;
    FFindText = text;
    // find searches forward from the cursor and selects the match; it fails once no match is left
    // before the end.
    if (EditText->find(text)) return;
    // From the top again once the end is reached.
    EditText->moveCursor(QTextCursor::Start);
    EditText->find(text);
}

void TFormTextEditor::SearchReplace1Execute()
{
    QString find = FFindText;
    if (!Dialogs().InputText(this, QStringLiteral("Replace"), QStringLiteral("Text to find:"), find) || find.isEmpty()) return;
    QString replace = FReplaceText;
    if (!Dialogs().InputText(this, QStringLiteral("Replace"), QStringLiteral("Replace with:"), replace)) return;
    FFindText = find;
    FReplaceText = replace;
    // Every occurrence, as one step of the undo command.
    QTextCursor edit(EditText->document());
    edit.beginEditBlock();
    // Each search starts at the end of the replacement just inserted, so a match inside the
    // replacement is never searched again. Example: replacing "a" by "aa" in "aa" gives "aaaa". An
    // empty replacement deletes every occurrence.
    QTextCursor found = EditText->document()->find(find, 0);
    while (!found.isNull()) {
        found.insertText(replace);
        found = EditText->document()->find(find, found.position());
    }
    edit.endEditBlock();
}
