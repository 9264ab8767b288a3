// The modal "Edit text" dialog: a plain-text box with file, clipboard, undo and search commands, for
// texts too long to edit in a list cell.
#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

// What the dialog asks of the person through other windows, and its own modal show; tests answer
// with a script instead of a modal loop.
class ITextEditorDialogs {
public:
    virtual ~ITextEditorDialogs() = default;
    // The result as QDialog::exec gives it.
    virtual int ExecuteModal(QDialog& Form) = 0;
    // Filter as "Description|*.a|...", the first one chosen. True with the file in FileName.
    virtual bool ExecuteOpen(QWidget* Parent, const QString& Filter, QString& FileName) = 0;
    virtual bool ExecuteSave(QWidget* Parent, const QString& Filter, QString& FileName) = 0;
    // One line of text; true with it in Value.
    virtual bool InputText(QWidget* Parent, const QString& Caption, const QString& Prompt, QString& Value) = 0;
};

// Qt's modal loop, file dialogs and input dialog.
std::unique_ptr<ITextEditorDialogs> CreateTextEditorDialogs();

class TFormTextEditor : public QDialog {
    Q_OBJECT

public:
    // Dialogs nullptr: Qt's. Not owned.
    explicit TFormTextEditor(QWidget* AOwner = nullptr, ITextEditorDialogs* Dialogs = nullptr);
    ~TFormTextEditor() override;

    // The whole text. Line breaks come back as the text set had them (CR LF, CR or LF), and a text
    // nobody changed comes back exactly as it was set.
    QString Text() const;
    void SetText(const QString& Value);
    // Shows the form modally; true when it was closed with OK.
    bool Execute();

    // Reads a text file: a byte-order mark names the encoding, else UTF-8 when the bytes are valid
    // UTF-8, else the ANSI code page. Raises when the file cannot be read.
    static QString LoadTextFile(const QString& FileName);
    // Writes UTF-8 without a byte-order mark, line breaks as given. Raises when the file cannot be written.
    static void SaveTextFile(const QString& FileName, const QString& Text);

    QToolBar* ToolActionBar2;
    QPlainTextEdit* EditText;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    QMenu* PopupMenu;
    QAction* FileOpen1;
    QAction* FileSaveAs1;
    QAction* EditCut1;
    QAction* EditCopy1;
    QAction* EditPaste1;
    QAction* EditDelete1;
    QAction* EditUndo1;
    QAction* SearchFind1;
    QAction* SearchReplace1;

private:
    void FileOpen1Accept();
    void FileSaveAs1Accept();
    void SearchFind1Execute();
    void SearchReplace1Execute();
    void UpdateActions();
    ITextEditorDialogs& Dialogs();

    ITextEditorDialogs* FDialogs;
    std::unique_ptr<ITextEditorDialogs> FOwnDialogs;
    QString FOriginal;
    QString FLineBreak = QStringLiteral("\n");
    QString FFindText;
    QString FReplaceText;
};
