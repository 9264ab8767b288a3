/*
 * Turns the program's prompts into Qt dialogs: message boxes for questions, warnings and errors,
 * file dialogs to open and save, and a language chooser. TSaveModuleDialog is the state a caller
 * sets before Execute, which hands it to the owner's prompts. The Qt version shows a non-native
 * save dialog with an extra encoding row, and EncodingsChanged keeps that row up to date while the
 * dialog runs. MainFormPromptsOf finds the prompts through the top-level window.
 */
#include "MainFormPrompts.h"

#include "PlainText.h"
#include "QuestionOwner.h"
#include "model/koResources.h"
#include "platform/UpdateGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

QStringList DialogFilterToNameFilters(const QString& Filter)
{
    QStringList result;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // The test i + 1 < size skips a last field that has no partner, so an odd count drops its
    // final field.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // lastIndexOf finds the final '(' only, so brackets earlier in a description stay in it.
        const int open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0) description = description.left(open).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return result;
}

// The save dialog

TSaveModuleDialog::TSaveModuleDialog(QWidget* Owner, IMainFormPrompts& Prompts)
    : QObject(Owner), FOwner(Owner), FPrompts(&Prompts), FTitle(QStringLiteral("Save resource file"))
{
}

void TSaveModuleDialog::SetEncodings(const QStringList& Value)
{
    FEncodings = Value;
    // Each setter signals EncodingsChanged so that a running dialog refreshes its encoding row.
    // Only SetEncodingEnabled skips the signal when the value does not change.
    Q_EMIT EncodingsChanged();
}

void TSaveModuleDialog::SetEncodingIndex(int Value)
{
    FEncodingIndex = Value;
    Q_EMIT EncodingsChanged();
}

void TSaveModuleDialog::SetEncodingEnabled(bool Value)
{
    if (Value == FEncodingEnabled) return;
    FEncodingEnabled = Value;
    Q_EMIT EncodingsChanged();
}

void TSaveModuleDialog::SetOptionsEnabled(bool Value)
{
    FOptionsEnabled = Value;
    Q_EMIT EncodingsChanged();
}

bool TSaveModuleDialog::Execute()
{
    FRunning = true;
    // FRunning is true only while ExecuteSave runs, and is cleared on any way out of it.
    TFinally done([this] { FRunning = false; });
    return FPrompts->ExecuteSave(FOwner, *this);
}

// Prompts of Qt

namespace {
class TQtMainFormPrompts : public IMainFormPrompts {
public:
    TAnswer Confirm(QWidget* Parent, const QString& Text) override { return ConfirmDefault(Parent, Text, paYes); }
    TAnswer ConfirmDefault(QWidget* Parent, const QString& Text, TAnswer Default) override
    {
        const auto box = CreatePlainMessageBox(QMessageBox::Question, QApplication::applicationName(), Text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QuestionOwner(Parent));
        box->setDefaultButton(Default == paYes ? QMessageBox::Yes : Default == paNo ? QMessageBox::No : QMessageBox::Cancel);
        const int answer = ExecAboveProgram(*box);
        // Any other result counts as Cancel, closing the box included.
        return answer == QMessageBox::Yes ? paYes : answer == QMessageBox::No ? paNo : paCancel;
    }
    TAnswer ChangedElsewhere(QWidget* Parent, const QString& Text) override
    {
        const auto box = CreatePlainMessageBox(QMessageBox::Warning, QApplication::applicationName(), Text, QMessageBox::NoButton,
                        QuestionOwner(Parent));
        QPushButton* overwrite = box->addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
        QPushButton* reload = box->addButton(QStringLiteral("&Keep theirs and reload"), QMessageBox::ActionRole);
        QPushButton* cancel = box->addButton(QMessageBox::Cancel);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        ExecAboveProgram(*box);
        // The clicked button is compared here rather than exec's result, because buttons with
        // custom roles give no standard button code. Escape picks the cancel button, which gives
        // paCancel.
        return box->clickedButton() == overwrite ? paYes : box->clickedButton() == reload ? paNo : paCancel;
    }
    bool Warning(QWidget* Parent, const QString& Text, bool OkDefault) override
    {
        const auto box = CreatePlainMessageBox(QMessageBox::Warning, QApplication::applicationName(), Text,
                        QMessageBox::Ok | QMessageBox::Cancel, QuestionOwner(Parent));
        box->setDefaultButton(OkDefault ? QMessageBox::Ok : QMessageBox::Cancel);
        return ExecAboveProgram(*box) == QMessageBox::Ok;
    }
    void Information(QWidget* Parent, const QString& Text) override
    {
        const auto box = CreatePlainMessageBox(QMessageBox::Information, QApplication::applicationName(), Text, QMessageBox::Ok,
                        QuestionOwner(Parent));
        ExecAboveProgram(*box);
    }
    void Error(QWidget* Parent, const QString& Caption, const QString& Text) override
    {
        const auto box = CreatePlainMessageBox(QMessageBox::Critical, Caption, Text, QMessageBox::Ok, QuestionOwner(Parent));
        // The box is made application-modal, so it blocks input to every window while it shows.
        box->setWindowModality(Qt::ApplicationModal);
        ExecAboveProgram(*box);
    }
    bool ErrorConfirm(QWidget* Parent, const QString& Caption, const QString& Text) override
    {
        const auto box = CreatePlainMessageBox(QMessageBox::Critical, Caption, Text, QMessageBox::Ok | QMessageBox::Cancel,
                        QuestionOwner(Parent));
        box->setWindowModality(Qt::ApplicationModal);
        return ExecAboveProgram(*box) == QMessageBox::Ok;
    }
    bool ExecuteOpen(QWidget* Parent, TOpenDialogState& State) override
    {
        QFileDialog dialog(QuestionOwner(Parent), State.Title, State.InitialDir);
        dialog.setFileMode(State.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(State.DefaultExt);
        if (!State.FileName.isEmpty()) dialog.selectFile(State.FileName);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        const QStringList filters = DialogFilterToNameFilters(State.Filter);
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1, pair by pair of the filter string. An index of 0, or one past
        // the end, leaves Qt's own default filter.
        if (State.FilterIndex >= 1 && State.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[State.FilterIndex - 1]);
        dialog.setHistory(State.History);
        if (ExecAboveProgram(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        State.FileNames.clear();
        // Qt returns '/' separators, and each name is turned to the platform's own separators
        // before it goes back to the caller.
        for (const QString& name : dialog.selectedFiles()) State.FileNames << QDir::toNativeSeparators(name);
        // FileName takes the first chosen file, so a caller choosing one file can read FileName
        // alone.
        State.FileName = State.FileNames.first();
        // indexOf gives -1 for a filter that is not in the list, so FilterIndex then becomes 0.
        State.FilterIndex = filters.indexOf(dialog.selectedNameFilter()) + 1;
        return true;
    }
    bool ExecuteSaveFile(QWidget* Parent, TOpenDialogState& State) override
    {
        QFileDialog dialog(QuestionOwner(Parent), State.Title, State.InitialDir);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(State.DefaultExt);
        const QStringList filters = DialogFilterToNameFilters(State.Filter);
        dialog.setNameFilters(filters);
        if (State.FilterIndex >= 1 && State.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[State.FilterIndex - 1]);
        if (!State.FileName.isEmpty()) dialog.selectFile(State.FileName);
        if (ExecAboveProgram(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        State.FileName = QDir::toNativeSeparators(dialog.selectedFiles().first());
        State.FilterIndex = filters.indexOf(dialog.selectedNameFilter()) + 1;
        return true;
    }
    bool ExecuteSave(QWidget* Parent, TSaveModuleDialog& Save) override
    {
        // Our own widgets go into the dialog's layout, which only the non-native dialog has.
        QFileDialog dialog(QuestionOwner(Parent), Save.Title());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        const QStringList filters = DialogFilterToNameFilters(Save.Filter());
        dialog.setNameFilters(filters);
        if (Save.FilterIndex() >= 1 && Save.FilterIndex() <= filters.size())
            dialog.selectNameFilter(filters[Save.FilterIndex() - 1]);
        dialog.setHistory(Save.History());
        if (!Save.FileName().isEmpty()) dialog.selectFile(Save.FileName());

        auto* encodingLabel = new QLabel(QStringLiteral("Encoding:"), &dialog);
        encodingLabel->setObjectName(QStringLiteral("EncodingLabel"));
        auto* encodingCombo = new QComboBox(&dialog);
        encodingCombo->setObjectName(QStringLiteral("EncodingCombo"));
        auto* optionsButton = new QPushButton(QStringLiteral("Options..."), &dialog);
        optionsButton->setObjectName(QStringLiteral("OptionsButton"));
        optionsButton->setVisible(Save.HasOptions());
        // The widgets are placed only when the layout is a grid; otherwise they stay unplaced
        // children of the dialog.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            // rowCount puts the encoding row below every existing row: in a grid of 4 rows it goes
            // to row 4, in columns 0 to 2.
            const int row = grid->rowCount();
            grid->addWidget(encodingLabel, row, 0);
            grid->addWidget(encodingCombo, row, 1);
            grid->addWidget(optionsButton, row, 2);
        }
        // refresh captures by reference. It runs only while the dialog exists, because the
        // connections below use the dialog as their context and end when it does.
        const auto refresh = [&] {
            encodingCombo->clear();
            encodingCombo->addItems(Save.Encodings());
            // A disabled encoding still fills the list but shows no entry as current (index -1).
            encodingCombo->setCurrentIndex(Save.EncodingEnabled() ? Save.EncodingIndex() : -1);
            encodingCombo->setEnabled(Save.EncodingEnabled());
            encodingLabel->setEnabled(Save.EncodingEnabled());
            optionsButton->setEnabled(Save.OptionsEnabled());
        };
        refresh();
        QObject::connect(&Save, &TSaveModuleDialog::EncodingsChanged, &dialog, refresh);
        QObject::connect(&Save, &TSaveModuleDialog::FileNameChanged, &dialog,
                         [&](const QString& name) { dialog.selectFile(name); });
        // A change of file type writes the chosen filter and the current file name back into Save
        // before OnTypeChange runs, so the handler reads them there. Encoding changes the handler
        // makes reach the combo through EncodingsChanged.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
            Save.SetFilterIndex(filters.indexOf(filter) + 1);
            const QStringList selected = dialog.selectedFiles();
            Save.SetFileName(selected.isEmpty() ? QString() : selected.first());
            if (Save.OnTypeChange) Save.OnTypeChange(Save);
        });
        QObject::connect(optionsButton, &QPushButton::clicked, &dialog, [&] {
            if (Save.OnOptionsClick) Save.OnOptionsClick();
        });
        const bool accepted = ExecAboveProgram(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        // The encoding is written back whether or not the dialog was accepted, so a cancelled
        // dialog still keeps the choice made in it.
        if (Save.EncodingEnabled()) Save.SetEncodingIndex(encodingCombo->currentIndex());
        if (!accepted) return false;
        Save.SetFileName(QDir::toNativeSeparators(dialog.selectedFiles().first()));
        Save.SetFilterIndex(filters.indexOf(dialog.selectedNameFilter()) + 1);
        return true;
    }
};
} // namespace

// By default the form runs with its own exec, and exec's result code is returned.
int IMainFormPrompts::ExecuteModal(QDialog& Form) { return Form.exec(); }

bool IMainFormPrompts::ChooseLanguage(QWidget* Parent, const QString& Text, const QList<uint16_t>& Languages, uint16_t& Language)
{
    // With no languages there is nothing to choose: the result is false and Language is left as it
    // was.
    if (Languages.isEmpty()) return false;
    QStringList names;
    for (const uint16_t language : Languages) names << LanguageIDToString(language);
    QInputDialog dialog(QuestionOwner(Parent));
    dialog.setWindowTitle(QStringLiteral("Language"));
    dialog.setLabelText(Text);
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    // A Language that is not in the list preselects the first entry, because indexOf's -1 is
    // raised to 0.
    dialog.setTextValue(names.value(std::max<qsizetype>(Languages.indexOf(Language), 0)));
    if (ExecAboveProgram(dialog) != QDialog::Accepted) return false;
    // The chosen text is matched back by position, so two languages with the same name both
    // resolve to the first of them.
    const qsizetype chosen = names.indexOf(dialog.textValue());
    if (chosen < 0) return false;
    Language = Languages[chosen];
    return true;
}

// Prompts without a person (measuring runs) overwrite nothing.
IMainFormPrompts::TAnswer IMainFormPrompts::ChangedElsewhere(QWidget*, const QString&) { return paCancel; }

std::unique_ptr<IMainFormPrompts> CreateMainFormPrompts() { return std::make_unique<TQtMainFormPrompts>(); }

IMainFormPrompts* MainFormPromptsOf(QWidget* Widget)
{
    // Only the top-level window is asked, so any widget inside a window that owns prompts finds
    // them; a null widget, or one in another window, gets null.
    auto* owner = Widget ? dynamic_cast<IMainFormPromptsOwner*>(Widget->window()) : nullptr;
    return owner ? &owner->Prompts() : nullptr;
}
