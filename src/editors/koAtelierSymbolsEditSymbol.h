// The "Edit resource symbol" dialog: a symbol's name, value and file.
#pragma once

#include <functional>

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormAtelierSymbolsEditSymbol : public QDialog {
    Q_OBJECT

public:
    explicit TFormAtelierSymbolsEditSymbol(QWidget* Owner = nullptr);

    QString SymbolName() const;
    void SetSymbolName(const QString& Value);
    QString Value() const;
    void SetValue(const QString& Value);
    // The selected file; empty when none is.
    QString Filename() const;
    // Selects the entry of that text; an unknown text leaves nothing selected.
    void SetFilename(const QString& Value);
    QStringList Filenames() const;
    void SetFilenames(const QStringList& Value);
    // The name can't be changed and no other file chosen.
    bool ValueOnly() const { return FValueOnly; }
    void SetValueOnly(bool Value);
    // Only the name can be changed (a rename): value and file are shown as they are.
    bool NameOnly() const { return FNameOnly; }
    void SetNameOnly(bool Value);

    // Runs the dialog modally, the focus in the value box when only the value is edited, else in the
    // name box; true for OK.
    bool Execute();
    // Asked as OK is pressed: false keeps the dialog open with what was typed (a value refused).
    std::function<bool()> OnAccept;
    void accept() override;

    QLabel* LabelName;
    QLabel* LabelValue;
    QLabel* LabelFile;
    QLineEdit* EditName;
    QLineEdit* EditValue;
    QComboBox* ComboBoxFile;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

private:
    void UpdateButtons();
    bool FValueOnly = false;
    bool FNameOnly = false;
};
