/*
 * A modal dialog for a resource symbol's name, value and file. The name box upper-cases what is
 * typed and refuses anything but letters, underscores and non-leading digits. OK stays disabled
 * until both name and value are non-empty, and pressing it asks OnAccept before the dialog closes.
 * Callers fill the file list with SetFilenames before choosing an entry with SetFilename, because
 * SetFilenames clears the selection. They may lock fields with SetValueOnly or SetNameOnly, then
 * call Execute.
 */
#include "koAtelierSymbolsEditSymbol.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {

// Every letter typed becomes a capital, as symbol names are written; what a header could not define
// (a blank, a leading digit) is not taken at all.
class TSymbolNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Returning Invalid makes the line edit refuse the keystroke or paste, so the box never holds
    // a bad name. Empty input is Acceptable; UpdateButtons keeps OK disabled for it.
    State validate(QString& Input, int&) const override
    {
        // The input is rewritten in place, so typed lowercase is stored upper-cased.
        Input = Input.toUpper();
        for (qsizetype i = 0; i < Input.size(); ++i) {
            const QChar c = Input[i];
            // Only ASCII counts as a letter: a character such as 'é' upper-cases to 'É', which is
            // outside A–Z, so it is refused.
            const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            // A digit passes only after the first character: "A1" is Acceptable, "1A" is Invalid.
            if (!letter && !(digit && i > 0)) return Invalid;
        }
        return Acceptable;
    }
};

} // namespace

TFormAtelierSymbolsEditSymbol::TFormAtelierSymbolsEditSymbol(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormAtelierSymbolsEditSymbol"));
    setWindowTitle(QStringLiteral("Edit resource symbol"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* grid = new QGridLayout;
    LabelName = new QLabel(QStringLiteral("&Name:"), this);
    LabelValue = new QLabel(QStringLiteral("&Value:"), this);
    LabelFile = new QLabel(QStringLiteral("&File:"), this);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    // The validator is parented to the edit box, so it is deleted with the box.
    EditName->setValidator(new TSymbolNameValidator(EditName));
    EditValue = new QLineEdit(this);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    ComboBoxFile = new QComboBox(this);
    ComboBoxFile->setObjectName(QStringLiteral("ComboBoxFile"));
    ComboBoxFile->setEditable(false);
    LabelName->setBuddy(EditName);
    LabelValue->setBuddy(EditValue);
    LabelFile->setBuddy(ComboBoxFile);
    grid->addWidget(LabelName, 0, 0);
    grid->addWidget(EditName, 0, 1);
    grid->addWidget(LabelValue, 1, 0);
    grid->addWidget(EditValue, 1, 1);
    grid->addWidget(LabelFile, 2, 0);
    grid->addWidget(ComboBoxFile, 2, 1);
    grid->setColumnStretch(1, 1);

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(309, 181);
    // The dialog is fixed at whichever is larger in each direction, 309×181 or the layout's
    // minimum size hint.
    setFixedSize(size().expandedTo(minimumSizeHint()));

    connect(EditName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(EditValue, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // Run once here so OK starts disabled while both fields are empty.
    UpdateButtons();
}

void TFormAtelierSymbolsEditSymbol::accept()
{
    // With no OnAccept set, OK closes the dialog directly; a false result keeps it open with the
    // typed text intact.
    if (OnAccept && !OnAccept()) return;
    QDialog::accept();
}

QString TFormAtelierSymbolsEditSymbol::SymbolName() const { return EditName->text(); }

void TFormAtelierSymbolsEditSymbol::SetSymbolName(const QString& Value) { EditName->setText(Value); }

QString TFormAtelierSymbolsEditSymbol::Value() const { return EditValue->text(); }

void TFormAtelierSymbolsEditSymbol::SetValue(const QString& Value) { EditValue->setText(Value); }

QString TFormAtelierSymbolsEditSymbol::Filename() const
{
    // An index of -1 means nothing is selected, which gives an empty string rather than stale
    // combo text.
    return ComboBoxFile->currentIndex() >= 0 ? ComboBoxFile->currentText() : QString();
}

void TFormAtelierSymbolsEditSymbol::SetFilename(const QString& Value)
{
    // findText returns -1 for unknown text, which clears the selection.
    ComboBoxFile->setCurrentIndex(ComboBoxFile->findText(Value, Qt::MatchExactly));
}

QStringList TFormAtelierSymbolsEditSymbol::Filenames() const
{
    QStringList result;
    for (int i = 0; i < ComboBoxFile->count(); ++i) result << ComboBoxFile->itemText(i);
    return result;
}

void TFormAtelierSymbolsEditSymbol::SetFilenames(const QStringList& Value)
{
    ComboBoxFile->clear();
    ComboBoxFile->addItems(Value);
    // Filename() stays empty until SetFilename picks an entry.
    ComboBoxFile->setCurrentIndex(-1);
}

void TFormAtelierSymbolsEditSymbol::SetValueOnly(bool Value)
{
    FValueOnly = Value;
    EditName->setReadOnly(Value);
    EditName->setEnabled(!Value);
    ComboBoxFile->setEnabled(!Value);
}

void TFormAtelierSymbolsEditSymbol::SetNameOnly(bool Value)
{
    FNameOnly = Value;
    EditValue->setReadOnly(Value);
    EditValue->setEnabled(!Value);
    ComboBoxFile->setEnabled(!Value);
}

bool TFormAtelierSymbolsEditSymbol::Execute()
{
    (FValueOnly ? EditValue : EditName)->setFocus(Qt::OtherFocusReason);
    // Centres the dialog over the owner's top-level window, not just the immediate parent widget.
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    return exec() == QDialog::Accepted;
}

void TFormAtelierSymbolsEditSymbol::UpdateButtons()
{
    ButtonOK->setEnabled(!EditName->text().isEmpty() && !EditValue->text().isEmpty());
}
