// A vertical list of buttons under category headers that open and close, as tool palettes show them:
// each button stands for an action (its glyph, caption and hint), one button at a time can be the
// selected one, and the buttons show captions beside their glyphs or glyphs only.
#pragma once

#include "koScrollBox.h"

#include <QColor>
#include <QList>

#include <functional>

class QAction;
class QToolButton;
class QVBoxLayout;

class TCategoryButtons : public TScrollBox {
    Q_OBJECT

public:
    explicit TCategoryButtons(QWidget* Parent = nullptr);
    ~TCategoryButtons() override;

    // Returns the category's index.
    int AddCategory(const QString& Caption, const QColor& Color, bool Collapsed);
    QToolButton* AddButton(int Category, QAction* Action);
    int CategoryCount() const { return int(FCategories.size()); }
    QString CategoryCaption(int Category) const;
    bool Collapsed(int Category) const;
    void SetCollapsed(int Category, bool Value);
    // The category holding the action's button; -1 for none.
    int CategoryOf(QAction* Action) const;
    QToolButton* ButtonOf(QAction* Action) const;

    QAction* SelectedItem() const { return FSelected; }
    // nullptr selects nothing.
    void SetSelectedItem(QAction* Action);
    void ScrollIntoView(QAction* Action);

    QSize ButtonSize() const { return FButtonSize; }
    void SetButtonSize(QSize Value);
    // Captions beside the glyphs, or glyphs only.
    bool FullSize() const { return FFullSize; }
    void SetFullSize(bool Value);

    // A category was opened by the user.
    std::function<void(int Category)> OnCategoryExpanded;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TCategory;
    void Arrange(TCategory& Category);
    void Toggle(int Category);

    QWidget* FContent;
    QVBoxLayout* FLayout;
    std::vector<std::unique_ptr<TCategory>> FCategories;
    QAction* FSelected = nullptr;
    QSize FButtonSize{22, 20};
    bool FFullSize = true;
};
