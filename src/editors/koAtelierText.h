// The text editor: any item whose data is plain text, edited in a plain-text control and written back
// after every change in the encoding, byte-order mark and line ends it was read with.
#pragma once

#include "shell/koAtelier.h"
#include "views/koResourceViewText.h"

#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
struct TLoadedText;

// A text as the control holds it: its lines joined by paragraph separators (U+2029), and beside it the
// data's own line break for each separator (CR LF, LF, CR, or the separator character itself).
struct TTextLines {
    QString Raw;
    QStringList Breaks;
};

TTextLines SplitTextLines(const QString& Text);
// The text with each separator of Raw replaced by its break.
QString JoinTextLines(const QString& Raw, const QStringList& Breaks);
// The break most lines of Breaks end with (CR LF, LF or CR; CR LF on a tie with it or without any).
QString DominantLineBreak(const QStringList& Breaks);
// The breaks of Edited, made from Lines by an edit of its raw text: lines before and after the part that
// changed keep their breaks, breaks typed take LineBreak. A CR break directly followed by an LF break
// would read back as one break, so one of them becomes CR LF (a typed one if there is one).
QStringList EditedLineBreaks(const TTextLines& Lines, const QString& Edited, const QString& LineBreak);

class TFrameAtelierText : public TCustomResourceItemEditor {
    Q_OBJECT

public:
    explicit TFrameAtelierText(QWidget* Parent = nullptr);

    // Loads the text; raises "Unsupported text format" when the data is no text this editor can keep.
    void SetResourceItem(TCustomResourceItem* Item) override;
    QString GetCaption() override;
    // A change of the item made elsewhere reloads the text; the editor's own writes do not.
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    // While locked, changes of the control are not written into the item.
    void BeginUpdate();
    void EndUpdate();

    // The layout the text is written back in; teUnknown when the data was no text, or when it is shown
    // read-only (a line too long to lay out quickly), and nothing is written back.
    const TTextLayout& Layout() const { return FLayout; }
    // The break a typed line end gets.
    const QString& LineBreak() const { return FLineBreak; }
    // Text of more bytes is read on a worker; the control is empty, read-only and says so until then. A
    // shorter text is read in a few milliseconds and is at once there to type into.
    static constexpr qsizetype ReadOnWorkerBytes = 256 * 1024;
    // The text is being read on a worker, or is still going into the control (read-only meanwhile).
    bool Reading() const { return FReading; }

    QWidget* Panel2;
    QWidget* Panel1;
    QPlainTextEdit* EditText;
    QLabel* LabelError;
    // Above the text when it is shown read-only, its long lines cut (MaxShownLineLength).
    QLabel* LabelNote;

protected:
    // The control's text changed: the whole text goes into the item.
    void OnChange();
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Reads the item's text: at once when short, else on a worker. Raises "Unsupported text format" when a
    // text read at once is no text the editor can keep; one read on a worker says so in its place.
    void LoadText();
    // Raises as LoadText when the text cannot be kept; InPieces (a text read on a worker) puts a long text in
    // a few milliseconds each turn of the event loop, and says in the editor's place when it cannot be kept.
    void ShowLoaded(const TLoadedText& Loaded, bool InPieces);
    // Puts Text into the control, then runs Done: at once when it is one piece or not InPieces, else its
    // first piece at once and the rest after, the control read-only meanwhile (Reading).
    void PutText(const QString& Text, bool InPieces, std::function<void()> Done);
    // Says in the editor's place that the text cannot be kept.
    void ShowUnsupported();
    void SaveText();

    TTextLayout FLayout;
    TTextLines FLines;
    QString FLineBreak;
    bool FSaving = false;
    bool FReading = false;
    // Tells a reading on a worker whether its text is still the one to show.
    std::shared_ptr<bool> FLoading = std::make_shared<bool>(true);
    int FUpdateLockCount = 0;
};

class TTextResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TTextResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    // Data in ASCII, UTF-8 or UTF-16 that reads back byte for byte (ANSI text gets the binary editor).
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierText_Initialize();
void koAtelierText_Finalize();
