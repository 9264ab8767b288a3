/*
 * Builds message boxes, labels, tool tips and action texts that Qt shows as the characters given
 * rather than as markup. Each helper fixes the text format or escapes the text before the text
 * reaches the widget.
 */
#include "PlainText.h"

#include <QAction>
#include <QLabel>
#include <QTextDocument>

std::unique_ptr<QMessageBox> CreatePlainMessageBox(QMessageBox::Icon Icon, const QString& Caption, const QString& Text,
                                                   QMessageBox::StandardButtons Buttons, QWidget* Parent)
{
    // The text comes after the format: a box made with its text would take it as markup first.
    auto box = std::make_unique<QMessageBox>(Icon, Caption, QString(), Buttons, Parent);
    box->setTextFormat(Qt::PlainText);
    QString text = Text;
    // The pair is collapsed before lone carriage returns are turned into breaks, so "a\r\nb\rc"
    // becomes "a\nb\nc"; in the other order "\r\n" would give two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box->setText(text);
    return box;
}

QLabel* CreatePlainLabel(const QString& Text, QWidget* Parent)
{
    auto* label = new QLabel(Parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(Text);
    return label;
}

QString PlainToolTip(const QString& Text)
{
    // Text that Qt would not take as rich text is returned as it is; other text is escaped and
    // marked as rich text, so its tags show as typed.
    if (!Qt::mightBeRichText(Text)) return Text;
    return Qt::convertFromPlainText(Text, Qt::WhiteSpaceNormal);
}

void SetPlainActionText(QAction* Action, const QString& Text)
{
    Action->setText(Text);
    QString hint;
    hint.reserve(Text.size());
    // Mnemonics are stripped: "&&" yields one "&", "&F" yields "F" and a trailing lone "&" is
    // dropped, so "Save &As" gives "Save As" and "A&&B" gives "A&B".
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('&')) {
            if (i + 1 < Text.size() && Text[i + 1] == QLatin1Char('&')) hint += QLatin1Char('&');
            ++i;
            if (i < Text.size() && Text[i] != QLatin1Char('&')) hint += Text[i];
            continue;
        }
        hint += Text[i];
    }
    Action->setToolTip(PlainToolTip(hint));
}
