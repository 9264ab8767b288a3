/*
 * Provides the search options dialog and the Find and Replace commands that walk the text elements
 * of a resource module. SearchFind and SearchReplace show a form prefilled from the options
 * TSearchReplace keeps, store the answers back, then call Search. Search compiles the pattern
 * once, reports progress and enumerates the module's items through SearchItem. SearchItem keeps
 * one message context per resource, logs each match, may confirm through a reused message box, and
 * replaces text, batching updates per resource when not prompting. FindNext does the matching, by
 * regular expression or by plain text with optional whole-word limits, and finally guards release
 * the per-walk state even when a step throws.
 */
#include "AtelierSearch.h"

#include "AtelierReplace.h"
#include "PlainText.h"
#include "koAtelierFramework.h"
#include "koCursorService.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const SFoundMatches = "Found %u matches";
const char* const SReplacedMatches = "Replaced %u matches";
const char* const SFound = "Found: '%s'";
const char* const SReplaceOccurance = "Replace this occurance of '%s'?";
const char* const SSearching = "Searching";
const char* const SReplacing = "Replacing";
const char* const SCancelled = "Cancelled before every text was searched";

// The code point that ends just before Index, or that starts at Index.
char32_t CodePointBefore(const QString& Text, int Index)
{
    // Needs Index >= 1, which FindNext ensures by testing start == 0 first; a low surrogate
    // preceded by its high surrogate is joined so a letter outside the basic plane is tested as
    // one code point.
    const QChar last = Text.at(Index - 1);
    if (last.isLowSurrogate() && Index >= 2 && Text.at(Index - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(Text.at(Index - 2), last);
    return last.unicode();
}

char32_t CodePointAt(const QString& Text, int Index)
{
    const QChar first = Text.at(Index);
    // Needs Index < Text.size(), which FindNext ensures by testing start + length against the size
    // first.
    if (first.isHighSurrogate() && Index + 1 < Text.size() && Text.at(Index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, Text.at(Index + 1));
    return first.unicode();
}

// Underscore and punctuation count as word boundaries here: searching "foo" with whole words
// matches inside "foo_bar".
bool IsLetterOrDigit(char32_t CodePoint) { return QChar::isLetter(CodePoint) || QChar::isDigit(CodePoint); }

} // namespace

// TFormSearch

TFormSearch::TFormSearch(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormSearch"));
    setWindowTitle(QStringLiteral("Search"));
    // With the fixed-size hint and the SetFixedSize constraint below, the dialog keeps the size
    // its layout asks for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    FEditSearchText = new QLineEdit(this);
    FEditSearchText->setObjectName(QStringLiteral("EditSearchText"));
    auto* label = new QLabel(QStringLiteral("&Find what:"), this);
    label->setBuddy(FEditSearchText);
    FTexts = new QGridLayout;
    FTexts->addWidget(label, 0, 0);
    FTexts->addWidget(FEditSearchText, 0, 1);
    FTexts->setColumnMinimumWidth(1, 220);

    const auto check = [this](const char* Name, const char* Caption) {
        auto* box = new QCheckBox(QString::fromUtf8(Caption), this);
        box->setObjectName(QString::fromLatin1(Name));
        return box;
    };
    FCheckBoxWholeWords = check("CheckBoxWholeWords", "Match &whole words only");
    FCheckBoxCaseSensitive = check("CheckBoxCaseSensitive", "Match &case");
    FCheckBoxRegularExpression = check("CheckBoxRegularExpression", "R&egular expression");
    FChecks = new QVBoxLayout;
    FChecks->addWidget(FCheckBoxWholeWords);
    FChecks->addWidget(FCheckBoxCaseSensitive);
    FChecks->addWidget(FCheckBoxRegularExpression);

    FActionSearch = new QAction(QStringLiteral("Search"), this);
    FActionSearch->setObjectName(QStringLiteral("ActionSearch"));
    FActionCancel = new QAction(QStringLiteral("Cancel"), this);
    FActionCancel->setObjectName(QStringLiteral("ActionCancel"));
    // Execute compares the dialog result with Accepted, so only the Search action makes it return
    // true.
    connect(FActionSearch, &QAction::triggered, this, [this] { done(QDialog::Accepted); });
    connect(FActionCancel, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    const auto button = [this](const char* Name, QAction* Action) {
        auto* push = new QPushButton(Action->text(), this);
        push->setObjectName(QString::fromLatin1(Name));
        connect(push, &QPushButton::clicked, Action, &QAction::trigger);
        // The push button follows its action's text and enabled state, so disabling FActionSearch
        // also disables the Search button.
        connect(Action, &QAction::changed, push, [push, Action] {
            push->setText(Action->text());
            push->setEnabled(Action->isEnabled());
        });
        return push;
    };
    FButtonSearch = button("ButtonSearch", FActionSearch);
    // Enter in the edit presses the default button.
    FButtonSearch->setDefault(true);
    FButtonCancel = button("ButtonCancel", FActionCancel);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FButtonSearch);
    buttons->addWidget(FButtonCancel);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(FTexts);
    left->addLayout(FChecks);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Called once here as well, so the form opens with Search disabled while the edit is empty.
    connect(FEditSearchText, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

// Search is allowed only with a non-empty text; FindNext relies on a plain search text never being
// empty.
void TFormSearch::UpdateActions() { FActionSearch->setEnabled(!FEditSearchText->text().isEmpty()); }

bool TFormSearch::Execute()
{
    // The previous search text is selected so typing replaces it.
    FEditSearchText->selectAll();
    FEditSearchText->setFocus();
    return (OnExecute ? OnExecute(*this) : exec()) == QDialog::Accepted;
}

QString TFormSearch::SearchText() const { return FEditSearchText->text(); }

void TFormSearch::SetSearchText(const QString& Value) { FEditSearchText->setText(Value); }

bool TFormSearch::WholeWords() const { return FCheckBoxWholeWords->isChecked(); }

void TFormSearch::SetWholeWords(bool Value) { FCheckBoxWholeWords->setChecked(Value); }

bool TFormSearch::CaseSensitive() const { return FCheckBoxCaseSensitive->isChecked(); }

void TFormSearch::SetCaseSensitive(bool Value) { FCheckBoxCaseSensitive->setChecked(Value); }

bool TFormSearch::RegularExpression() const { return FCheckBoxRegularExpression->isChecked(); }

void TFormSearch::SetRegularExpression(bool Value) { FCheckBoxRegularExpression->setChecked(Value); }

// TSearchReplace

TSearchReplace::TSearchReplace(QWidget* Owner) : FOwner(Owner) {}

TSearchReplace::~TSearchReplace() = default;

int TSearchReplace::Execute(QDialog& Form) { return ExecuteModal ? ExecuteModal(Form) : Form.exec(); }

bool TSearchReplace::ExecuteForm(TFormSearch& Form)
{
    // Routes the form's modal show through this object's ExecuteModal.
    Form.OnExecute = [this](QDialog& dialog) { return Execute(dialog); };
    Form.SetWholeWords(FSearchOptions.Contains(soWholeWords));
    Form.SetCaseSensitive(FSearchOptions.Contains(soCaseSensitive));
    Form.SetRegularExpression(FSearchOptions.Contains(soRegularExpression));
    Form.SetSearchText(FSearchString);
    if (!Form.Execute()) return false;
    FSearchString = Form.SearchText();
    // Every option is cleared before the check boxes are read back, which also drops soReplace and
    // soPrompt; a Find run after a Replace is therefore a plain search, and SearchReplace adds
    // those two again itself.
    FSearchOptions = {};
    if (Form.WholeWords()) FSearchOptions.Include(soWholeWords);
    if (Form.CaseSensitive()) FSearchOptions.Include(soCaseSensitive);
    if (Form.RegularExpression()) FSearchOptions.Include(soRegularExpression);
    return true;
}

void TSearchReplace::SearchFind(TCustomResourceModule* Module)
{
    {
        // The form lives in its own block, so it is destroyed before the walk starts.
        TFormSearch form(FOwner);
        if (!ExecuteForm(form)) return;
    }
    auto busy = SaveCursor(crHourGlass);
    Search(Module);
    LogCount(SFoundMatches);
}

void TSearchReplace::SearchReplace(TCustomResourceModule* Module)
{
    {
        TFormReplace form(FOwner);
        // soPrompt is only ever included below; an unchecked prompt box stays off because
        // ExecuteForm has already cleared every option.
        form.SetPrompt(FSearchOptions.Contains(soPrompt));
        form.SetReplaceText(FReplaceString);
        if (!ExecuteForm(form)) return;
        FReplaceString = form.ReplaceText();
        FSearchOptions.Include(soReplace);
        if (form.Prompt()) FSearchOptions.Include(soPrompt);
    }
    auto busy = SaveCursor(crHourGlass);
    {
        // The confirmation box is released when the walk ends, even by an exception, so each
        // Replace command builds a fresh one on its first prompt.
        TFinally release([this] { FSearchReplacePrompt.reset(); });
        Search(Module);
    }
    LogCount(SReplacedMatches);
}

void TSearchReplace::LogCount(const char* Text)
{
    if (FCancelled) LogMessage(QString::fromLatin1(SCancelled), rmInfo);
    // The format uses %u, filled from FSearchCount.
    LogMessage(Format(QString::fromLatin1(Text), {FSearchCount}), rmInfo);
}

int TSearchReplace::Search(TCustomResourceModule* Module)
{
    // Count and cancel flag are reset per walk, so Cancelled and SearchCount describe only the
    // last walk.
    FSearchCount = 0;
    FCancelled = false;
    // Compiled once for the command: a bad pattern fails it even when no element has a text.
    if (FSearchOptions.Contains(soRegularExpression)) {
        TRegExOptions options{roExplicitCapture, roSingleLine, roIgnorePatternSpace};
        // The pattern ignores case unless soCaseSensitive is set.
        if (!FSearchOptions.Contains(soCaseSensitive)) options.Include(roIgnoreCase);
        FSearchRegEx = std::make_unique<TRegEx>(FSearchString, options);
    }
    // With no module or no item list the walk reports zero resources.
    FResourceCount = Module && Module->Items() ? Module->Items()->Count() : 0;
    FResourcesDone = 0;
    FPacer.Restart();
    Progress(psBegin, QString::fromLatin1(FSearchOptions.Contains(soReplace) ? SReplacing : SSearching));
    // Whatever way the walk ends, a pending batch is closed, the pattern and context are freed,
    // and listeners get psEnd with their cancel answer ignored.
    TFinally release([this] {
        EndBatch();
        FSearchRegEx.reset();
        FContext.reset();
        FContextItem = nullptr;
        bool ignored = false;
        if (OnProgress) OnProgress(psEnd, FResourcesDone, FResourceCount, {}, ignored);
    });
    if (Module)
        Module->EnumerateItems(&FSearchString, [this](TCustomResourceItem* ResourceItem, QObject* Item, void* Context, bool& Continue) {
            SearchItem(ResourceItem, Item, Context, Continue);
        });
    return FSearchCount;
}

bool TSearchReplace::Progress(TResourceProgressStage Stage, const QString& Msg)
{
    // Without a listener the walk is never cancelled from here.
    if (!OnProgress) return true;
    bool cancel = false;
    if (Stage == psBegin) {
        OnProgress(psBegin, 0, FResourceCount, Msg, cancel);
    } else if (!FSearchOptions.Contains(soPrompt) && FPacer.Due()) {
        OnProgress(psProgress, FResourcesDone, FResourceCount, Msg, cancel);
        // Only a cancel during psProgress marks the walk as cancelled.
        if (cancel) FCancelled = true;
    }
    return !cancel;
}

TRegExMatch TSearchReplace::FindNext(const QString& Text, int Position, TRegExMatchOptions Options) const
{
    if (FSearchRegEx) return FSearchRegEx->Match(Text, Position, Options);
    // A plain search text is never empty, so it has no empty match to follow.
    if (!Options.IsEmpty()) return {};
    // Case is folded character by character: upper-casing the whole text can change its length (a sharp s
    // becomes two letters), which would put every later match in the wrong place.
    const Qt::CaseSensitivity sensitivity = FSearchOptions.Contains(soCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int length = static_cast<int>(FSearchString.size());
    for (int from = Position;;) {
        // Example with whole words, "cat" in "concat cat": indexOf gives 3, the 'n' before it is a
        // letter, so the next try starts at 4 and finds 7, with a space before and the end after,
        // giving {true, 7, 3}.
        const int start = static_cast<int>(Text.indexOf(FSearchString, from, sensitivity));
        if (start < 0) return {};
        const bool whole = !FSearchOptions.Contains(soWholeWords) ||
                           ((start == 0 || !IsLetterOrDigit(CodePointBefore(Text, start))) &&
                            (start + length >= Text.size() || !IsLetterOrDigit(CodePointAt(Text, start + length))));
        if (whole) return {true, start, length};
        // Moving one character on lets a candidate that overlaps the rejected one still be found.
        from = start + 1;
    }
}

void TSearchReplace::Log(const IResourceMessagePtr& Message)
{
    // The message is attributed to the current resource's context; the pop runs even if logging
    // throws.
    MessageLog()->PushContext(FContext);
    TFinally pop([] { MessageLog()->PopContext(); });
    LogResourceMessage(Message);
}

void TSearchReplace::SearchItem(TCustomResourceItem* ResourceItem, QObject* Item, void*, bool& Continue)
{
    // On reaching a new resource the previous one's batch is closed and it is counted as done
    // before the context is replaced.
    if (ResourceItem != FContextItem) {
        EndBatch();
        if (FContextItem) ++FResourcesDone;
        FContextItem = ResourceItem;
        FContext = std::make_shared<TResourceMessageContext>(ResourceItem);
    }
    // Progress is checked per element before its text is read, so a cancel stops before the next
    // element.
    if (!Progress(psProgress, FContext->GetDescription())) {
        Continue = false;
        return;
    }
    auto* textItem = dynamic_cast<IResourceTextItem*>(Item);
    if (!textItem) return;
    QString text = textItem->GetText();
    if (text.isEmpty()) return;
    const bool replace = FSearchOptions.Contains(soReplace);
    int position = 0;
    // After an empty match the next try is a non-empty match at the same place; without one the search
    // goes on a character later, as the expression engine defines a global search.
    TRegExMatchOptions options;
    // position may equal the size so a pattern can match empty at the end.
    while (Continue && position <= text.size()) {
        const TRegExMatch match = FindNext(text, position, options);
        if (!match.Success) {
            // With no match, a plain search or a normal try ends the element; after an empty match
            // the engine retries normally one character on.
            if (options.IsEmpty() || !FSearchRegEx) break;
            options = {};
            position = FSearchRegEx->CharacterAfter(text, position);
            continue;
        }
        const int start = match.Index;
        IResourceMessagePtr message = std::make_shared<TResourceMessageItem>(Format(QString::fromLatin1(SFound), {text}), Item, rmInfo);
        Log(message);
        // Yes by default, so replacements without prompts go ahead.
        int answer = QMessageBox::Yes;
        if (replace && FSearchOptions.Contains(soPrompt)) {
            // The resource is selected and the match shown before the question.
            if (IAtelier* atelier = CurrentAtelier()) {
                atelier->SelectResourceItem(ResourceItem);
                atelier->Navigate(message);
            }
            answer = Confirm();
            if (answer == QMessageBox::YesToAll) {
                // Yes to all stops prompting for the rest of the command; restarting the pacer
                // makes progress reports resume after a full interval.
                FSearchOptions.Exclude(soPrompt);
                FPacer.Restart();
            } else if (answer == QMessageBox::Cancel) {
                // Cancel makes no replacement here and ends the loop and the walk through
                // Continue.
                Continue = false;
            }
        }
        int next = start + match.Length;
        if (!replace) {
            ++FSearchCount;
        } else if (answer == QMessageBox::Yes || answer == QMessageBox::YesToAll) {
            // Example: "a cat", start 2, length 3, replace "dog" gives "a " + "dog" + "" = "a
            // dog", and next becomes 2 + 3 = 5.
            const QString changed = text.left(start) + FReplaceString + text.mid(start + match.Length);
            // Without prompts nobody watches each replacement: the resource reports its changes once,
            // when the walk leaves it, instead of every listener redoing its work per match.
            if (!FSearchOptions.Contains(soPrompt) && !FBatchItem) {
                // BeginUpdate happens once per resource; EndBatch closes it when the walk moves to
                // another resource or ends.
                ResourceItem->BeginUpdate();
                FBatchItem = ResourceItem;
            }
            try {
                textItem->SetText(changed);
            } catch (const EAbort&) {
                // EAbort ends the whole walk; Search's finally guard still runs.
                throw;
            } catch (const Exception& error) {
                // The element keeps the text it had; the rest of the module is still worth the walk.
                Log(std::make_shared<TResourceMessageItem>(error.Message(), Item, rmError));
                // Later matches in this element are not searched.
                return;
            }
            text = changed;
            ++FSearchCount;
            // The search goes on after the inserted text, which is never searched again.
            next = start + static_cast<int>(FReplaceString.size());
        }
        if (match.Length == 0) {
            // An empty match at or past the end leaves nothing more to try; otherwise the next try
            // must be a non-empty match anchored at the same place.
            if (next >= text.size()) break;
            options = {moNotEmptyAtStart, moAnchored};
        } else {
            options = {};
        }
        position = next;
        // Progress is checked after every match, so a long element can also be cancelled part way.
        if (Continue && !Progress(psProgress, FContext->GetDescription())) Continue = false;
    }
}

void TSearchReplace::EndBatch()
{
    if (!FBatchItem) return;
    TCustomResourceItem* item = FBatchItem;
    // The pointer is cleared before EndUpdate, so a throwing EndUpdate is never ended twice by a
    // later EndBatch.
    FBatchItem = nullptr;
    item->EndUpdate();
}

int TSearchReplace::Confirm()
{
    // Built on the first confirmation and reused for the rest of the command.
    if (!FSearchReplacePrompt) {
        FSearchReplacePrompt = CreatePlainMessageBox(
            QMessageBox::Question, QApplication::applicationName(), Format(QString::fromLatin1(SReplaceOccurance), {FSearchString}),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll, FOwner);
        FSearchReplacePrompt->setObjectName(QStringLiteral("SearchReplacePrompt"));
        FSearchReplacePrompt->setDefaultButton(QMessageBox::Yes);
    }
    const int answer = Execute(*FSearchReplacePrompt);
    // Hidden after each answer so it does not stay on screen while the walk goes on.
    FSearchReplacePrompt->hide();
    return answer;
}
