/*
 * Edits the shortcut of one or more accelerator entries as text. The shown value is the shortcut's
 * text, with a control character shown as a caret and a letter. Virtual-key entries also get a
 * drop-down list of common shortcuts. SetValue parses the typed text once per entry and applies it
 * only when every entry got a key. KeyValue turns a key press with Ctrl or Alt, or a function key,
 * into shortcut text.
 */
#include "AtelierAcceleratorPropertyEditors.h"

#include "designer/koDesignInterface.h"
#include "designer/koDesignRTTI.h"
#include "kinds/koResourceItemAccelerator.h"
#include "platform/PublishedProperties.h"
#include "platform/ShortCuts.h"
#include "platform/VirtualKeys.h"

#include <utility>
#include <vector>

namespace {

const char* const SModifiersNeedVirtualKey =
    "Ctrl, Alt and Shift work only with a virtual key, and no virtual key has that name; "
    "type ^ and a letter for a control character";

// F1 to F12 are taken as the twelve codes that start at vkF1.
constexpr uint16_t vkBack = 0x08, vkInsert = 0x2D, vkDelete = 0x2E, vkF1 = 0x70;

// Null when the object edited at Index is not an accelerator entry.
TAcceleratorItem* EntryAt(const TRunTimePropertyEditor& Editor, int Index)
{
    return qobject_cast<TAcceleratorItem*>(Editor.Prop(Index)->Instance());
}
} // namespace

const std::vector<uint16_t>& AcceleratorListShortCuts()
{
    // Built once, on the first call: 52 Ctrl and Ctrl+Alt letters, 48 F-keys, 6 Insert and Delete
    // combinations and 2 Alt+Backspace ones, 108 in all.
    static const std::vector<uint16_t> list = [] {
        std::vector<uint16_t> l;
        for (uint16_t modifiers : {scCtrl, uint16_t(scCtrl | scAlt)})
            for (uint16_t key = 'A'; key <= 'Z'; ++key) l.push_back(modifiers | key);
        for (uint16_t modifiers : {uint16_t(0), scCtrl, scShift, uint16_t(scShift | scCtrl)})
            for (uint16_t key = vkF1; key < vkF1 + 12; ++key) l.push_back(modifiers | key);
        for (uint16_t key : {vkInsert, vkDelete})
            for (uint16_t modifiers : {uint16_t(0), scShift, scCtrl}) l.push_back(modifiers | key);
        l.push_back(scAlt | vkBack);
        l.push_back(scShift | scAlt | vkBack);
        return l;
    }();
    return list;
}

TCustomResourceItem* TResourceItemAcceleratorProperty::GetResourceItem()
{
    TAcceleratorItem* entry = EntryAt(*this, 0);
    return entry ? entry->ResourceItem() : nullptr;
}

TRunTimePropertyAttributes TResourceItemAcceleratorProperty::GetAttributes()
{
    TAcceleratorItem* entry = EntryAt(*this, 0);
    // Only virtual-key entries offer the drop-down list.
    return entry && entry->AcceleratorType() == atVirtual ? TRunTimePropertyAttributes{paValueList}
                                                         : TRunTimePropertyAttributes{};
}

QString TResourceItemAcceleratorProperty::GetValue()
{
    TAcceleratorItem* entry = EntryAt(*this, 0);
    if (!entry) return QString();
    // A control character shows as it is typed: "Ctrl+Q" would make a virtual key of it.
    const uint16_t value = entry->Shortcut().Value;
    // A value of 17 shows as "^Q", since 17 + 64 is the code of 'Q'.
    if (value > 0 && value < 32) return QLatin1Char('^') + QChar(value + 64);
    return AcceleratorToText(entry->Shortcut());
}

void TResourceItemAcceleratorProperty::GetValues(QStringList& Values)
{
    // The empty accelerator comes first, so picking it from the list clears the shortcut.
    Values << AcceleratorToText(TAccelerator(0));
    for (uint16_t shortCut : AcceleratorListShortCuts()) Values << ShortCutToText(TShortCut(shortCut));
}

void TResourceItemAcceleratorProperty::SetValue(const QString& Value)
{
    // Every entry's new shortcut first: a text that names no key changes none of them.
    const bool clears = Value.trimmed().isEmpty() || Value == AcceleratorToText(TAccelerator(0));
    std::vector<std::pair<TAcceleratorItem*, TAccelerator>> values;
    for (int i = 0; i < PropCount(); ++i) {
        TAcceleratorItem* entry = EntryAt(*this, i);
        if (!entry) continue;
        const bool virtualKey = entry->AcceleratorType() == atVirtual;
        // A virtual entry's value starts with the atVirtualKey bit set before the text is parsed
        // into it.
        TAccelerator value(virtualKey ? atVirtualKey : 0);
        TextToAccelerator(Value, value);
        // The parsed bit decides which key bits count, the low 12 for a virtual key and the low 8
        // for a character; when none are set the text named no key, unless it was meant to clear.
        const bool madeVirtual = (value.Value & atVirtualKey) != 0;
        // A misspelt key name would otherwise take the entry's key away.
        if (!clears && (value.Value & (madeVirtual ? 0x0FFF : 0x00FF)) == 0)
            throw EPropertyError(!virtualKey && madeVirtual ? QString::fromLatin1(SModifiersNeedVirtualKey) : SInvalidPropertyValue);
        values.emplace_back(entry, value);
    }
    // The shortcuts are set only after every entry has parsed, and Modified is called once for all
    // of them.
    for (const auto& [entry, value] : values) entry->SetShortcut(value);
    Modified();
}

QString TResourceItemAcceleratorProperty::KeyValue(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Letters, digits and editing keys without Ctrl or Alt type the text, as before; Tab and Esc keep
    // their work in the edit.
    const bool function = Key >= Qt::Key_F1 && Key <= Qt::Key_F24;
    // Without Ctrl or Alt only function keys become a shortcut, and everything else is left for
    // the edit to type.
    if (!function && !(Modifiers & (Qt::ControlModifier | Qt::AltModifier))) return {};
    if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab || Key == Qt::Key_Escape) return {};
    // A modifier pressed alone begins the shortcut rather than being one.
    if (Key == Qt::Key_Shift || Key == Qt::Key_Control || Key == Qt::Key_Alt || Key == Qt::Key_Meta ||
        Key == Qt::Key_AltGr || Key == Qt::Key_CapsLock)
        return {};
    const uint16_t key = VirtualKeyOfQtKey(Key, Modifiers);
    // A Qt key with no virtual key gives no text.
    if (key == 0) return {};
    uint16_t value = key;
    // For example, Ctrl+Shift+F5 becomes F5's virtual key with scShift and scCtrl added.
    if (Modifiers & Qt::ShiftModifier) value |= scShift;
    if (Modifiers & Qt::ControlModifier) value |= scCtrl;
    if (Modifiers & Qt::AltModifier) value |= scAlt;
    return ShortCutToText(TShortCut(value));
}

void RegisterAcceleratorPropertyEditors()
{
    // Ties this editor to TAccelerator properties of TAcceleratorItem objects.
    RegisterPropertyEditor(TypeInfo<TAccelerator>(), ClassTypeInfo(&TAcceleratorItem::staticMetaObject), {},
                           TResourceItemAcceleratorProperty::ClassInfo());
}
