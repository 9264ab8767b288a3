#pragma once

// What the tests of prompting actions share: an editor's notification kinds, and an action whose
// prompt the test answers without showing the dialog.

#include "DrawToolsTestSupport.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

#include <QVariant>

#include <functional>
#include <map>
#include <vector>

namespace action_test {

using draw_tools_test::SolidBitmap;

struct TKinds : IBitmapEditorNotification {
    std::vector<int> Kinds;
    void BitmapEditorNotification(IBitmapEditor*, uint8_t Kind) override { Kinds.push_back(Kind); }
};

// The rows' values as the dialog offered them go to Shown; then Rows sets values by row index,
// BeforeRead may do more, the action reads its rows, and the prompt ends with OK unless Accept is false.
template <class TAction>
class TAnswered : public TAction {
public:
    using TAction::TAction;
    std::map<int, QVariant> Rows;
    bool Accept = true;
    std::function<void(TAnswered&)> BeforeRead;
    std::vector<QVariant> Shown;

    bool ShowPrompt(TBitmap32&) override
    {
        TTrackBars* rows = this->Dialog()->TrackBars();
        Shown.clear();
        for (int i = 0; i < rows->Count(); ++i) Shown.push_back(rows->Items(i)->Value);
        for (const auto& [index, value] : Rows) rows->Items(index)->Value = value;
        if (BeforeRead) BeforeRead(*this);
        this->ReadValues();
        return Accept;
    }
};

} // namespace action_test
