// The prompts of the main window: what it asks of the person in front of it (confirmations, messages,
// the open and save dialogs), kept apart from the window so that the workspace, the views and the editors
// below it ask through the same prompts.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;
class TFormMain;
class IMainFormPrompts;

// The state of the open dialog as the window prepares and reads it.
struct TOpenDialogState {
    QString Title;
    QString Filter; // "Description (*.a;*.b)|*.a;*.b|..."
    int FilterIndex = 1; // 1-based
    QString InitialDir;
    QStringList History;
    QString FileName;
    // The workspace's item dialogs: the extension a name without one gets, and the chosen files.
    QString DefaultExt;
    bool MultiSelect = false;
    QStringList FileNames;
};

// The save dialog with its encoding row and Options button.
class TSaveModuleDialog : public QObject {
    Q_OBJECT

public:
    TSaveModuleDialog(QWidget* Owner, IMainFormPrompts& Prompts);

    QString Title() const { return FTitle; }
    QString Filter() const { return FFilter; }
    void SetFilter(const QString& Value) { FFilter = Value; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    QStringList History() const { return FHistory; }
    void SetHistory(const QStringList& Value) { FHistory = Value; }

    QStringList Encodings() const { return FEncodings; }
    void SetEncodings(const QStringList& Value);
    int EncodingIndex() const { return FEncodingIndex; }
    void SetEncodingIndex(int Value);
    bool EncodingEnabled() const { return FEncodingEnabled; }
    void SetEncodingEnabled(bool Value);
    bool HasOptions() const { return FHasOptions; }
    void SetHasOptions(bool Value) { FHasOptions = Value; }
    bool OptionsEnabled() const { return FOptionsEnabled; }
    void SetOptionsEnabled(bool Value);
    bool Running() const { return FRunning; }

    // Shows the dialog through the window's prompts; true when the user confirmed.
    bool Execute();
    // The user chose another file type (FilterIndex already holds it) or pressed Options.
    std::function<void(TSaveModuleDialog&)> OnTypeChange;
    std::function<void()> OnOptionsClick;

Q_SIGNALS:
    // The dialog on screen follows these.
    void EncodingsChanged();
    void FileNameChanged(const QString& Name);

private:
    friend class TFormMain;
    QWidget* FOwner;
    IMainFormPrompts* FPrompts;
    QString FTitle;
    QString FFilter;
    int FFilterIndex = 1;
    QString FFileName;
    QStringList FHistory;
    QStringList FEncodings;
    int FEncodingIndex = -1;
    bool FEncodingEnabled = true;
    bool FHasOptions = false;
    bool FOptionsEnabled = false;
    bool FRunning = false;
};

// What the window asks of the person in front of it. Tests answer with a script.
class IMainFormPrompts {
public:
    enum TAnswer { paYes, paNo, paCancel };
    virtual ~IMainFormPrompts() = default;
    // Yes, No and Cancel, Yes the default.
    virtual TAnswer Confirm(QWidget* Parent, const QString& Text) = 0;
    // Yes, No and Cancel with Default the default button (what Enter answers).
    virtual TAnswer ConfirmDefault(QWidget* Parent, const QString& Text, TAnswer Default)
    {
        (void)Default;
        return Confirm(Parent, Text);
    }
    // OK and Cancel; true for OK.
    virtual bool Warning(QWidget* Parent, const QString& Text, bool OkDefault) = 0;
    virtual void Information(QWidget* Parent, const QString& Text) = 0;
    // The box of a failure that the program survives.
    virtual void Error(QWidget* Parent, const QString& Caption, const QString& Text) = 0;
    // An error box with OK and Cancel that blocks the whole program; true for OK.
    virtual bool ErrorConfirm(QWidget* Parent, const QString& Caption, const QString& Text) = 0;
    virtual bool ExecuteOpen(QWidget* Parent, TOpenDialogState& State) = 0;
    virtual bool ExecuteSave(QWidget* Parent, TSaveModuleDialog& Dialog) = 0;
    // A plain save dialog that asks before replacing a file; State.FileName holds the choice.
    virtual bool ExecuteSaveFile(QWidget* Parent, TOpenDialogState& State) = 0;
    // A modal form of the window (the search forms, the replace confirmation); its result as
    // QDialog::exec gives it.
    virtual int ExecuteModal(QDialog& Form);
    // Files another program changed since they were read: Yes overwrites them, No keeps theirs and reads
    // them again, Cancel (the default) does neither.
    virtual TAnswer ChangedElsewhere(QWidget* Parent, const QString& Text);
    // One of Languages (language identifiers, 0 for language neutral) chosen from a list by name, Language
    // the one shown first and the choice; false for Cancel.
    virtual bool ChooseLanguage(QWidget* Parent, const QString& Text, const QList<uint16_t>& Languages, uint16_t& Language);
};

// The prompts of Qt's message boxes and file dialogs.
std::unique_ptr<IMainFormPrompts> CreateMainFormPrompts();

// Qt file dialog name filters of a "Description (*.a;*.b)|*.a;*.b|..." filter.
QStringList DialogFilterToNameFilters(const QString& Filter);

// A window that has its own prompts (the main window).
class IMainFormPromptsOwner {
public:
    virtual ~IMainFormPromptsOwner() = default;
    virtual IMainFormPrompts& Prompts() const = 0;
};

// The prompts of the window Widget is in, or null when that window has none of its own.
IMainFormPrompts* MainFormPromptsOf(QWidget* Widget);
