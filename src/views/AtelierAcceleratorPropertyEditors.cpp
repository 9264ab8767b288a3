#include "AtelierAcceleratorPropertyEditors.h"

#include "designer/koDesignInterface.h"
#include "designer/koDesignRTTI.h"
#include "kinds/koResourceItemAccelerator.h"
#include "platform/PublishedProperties.h"
#include "platform/ShortCuts.h"

#include <utility>
#include <vector>

namespace {

const char* const SModifiersNeedVirtualKey =
    "Ctrl, Alt and Shift work only with a virtual key, and no virtual key has that name; "
    "type ^ and a letter for a control character";

constexpr uint16_t vkBack = 0x08, vkInsert = 0x2D, vkDelete = 0x2E, vkF1 = 0x70;

TAcceleratorItem* EntryAt(const TRunTimePropertyEditor& Editor, int Index)
{
    return qobject_cast<TAcceleratorItem*>(Editor.Prop(Index)->Instance());
}
} // namespace

const std::vector<uint16_t>& AcceleratorListShortCuts()
{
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
    return entry && entry->AcceleratorType() == atVirtual ? TRunTimePropertyAttributes{paValueList}
                                                         : TRunTimePropertyAttributes{};
}

QString TResourceItemAcceleratorProperty::GetValue()
{
    TAcceleratorItem* entry = EntryAt(*this, 0);
    if (!entry) return QString();
    // A control character shows as it is typed: "Ctrl+Q" would make a virtual key of it.
    const uint16_t value = entry->Shortcut().Value;
    if (value > 0 && value < 32) return QLatin1Char('^') + QChar(value + 64);
    return AcceleratorToText(entry->Shortcut());
}

void TResourceItemAcceleratorProperty::GetValues(QStringList& Values)
{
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
        TAccelerator value(virtualKey ? atVirtualKey : 0);
        TextToAccelerator(Value, value);
        const bool madeVirtual = (value.Value & atVirtualKey) != 0;
        // A misspelt key name would otherwise take the entry's key away.
        if (!clears && (value.Value & (madeVirtual ? 0x0FFF : 0x00FF)) == 0)
            throw EPropertyError(!virtualKey && madeVirtual ? QString::fromLatin1(SModifiersNeedVirtualKey) : SInvalidPropertyValue);
        values.emplace_back(entry, value);
    }
    for (const auto& [entry, value] : values) entry->SetShortcut(value);
    Modified();
}

uint16_t VirtualKeyOfQtKey(int Key)
{
    const bool keypad = (Key & Qt::KeypadModifier) != 0;
    Key &= ~int(Qt::KeyboardModifierMask);
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return uint16_t((keypad ? 0x60 : '0') + (Key - Qt::Key_0));
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return uint16_t('A' + (Key - Qt::Key_A));
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return uint16_t(vkF1 + (Key - Qt::Key_F1));
    if (keypad) switch (Key) {
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Plus: return 0x6B;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period: return 0x6E;
        case Qt::Key_Slash: return 0x6F;
        default: break;
        }
    switch (Key) {
    case Qt::Key_Backspace: return vkBack;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return vkInsert;
    case Qt::Key_Delete: return vkDelete;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Slash: return 0xBF;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return 0xDC;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    default: return 0;
    }
}

QString TResourceItemAcceleratorProperty::KeyValue(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Letters, digits and editing keys without Ctrl or Alt type the text, as before; Tab and Esc keep
    // their work in the edit.
    const bool function = Key >= Qt::Key_F1 && Key <= Qt::Key_F24;
    if (!function && !(Modifiers & (Qt::ControlModifier | Qt::AltModifier))) return {};
    if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab || Key == Qt::Key_Escape) return {};
    const uint16_t key = VirtualKeyOfQtKey(Key | int(Modifiers & Qt::KeypadModifier));
    if (key == 0) return {};
    uint16_t value = key;
    if (Modifiers & Qt::ShiftModifier) value |= scShift;
    if (Modifiers & Qt::ControlModifier) value |= scCtrl;
    if (Modifiers & Qt::AltModifier) value |= scAlt;
    return ShortCutToText(TShortCut(value));
}

void RegisterAcceleratorPropertyEditors()
{
    RegisterPropertyEditor(TypeInfo<TAccelerator>(), ClassTypeInfo(&TAcceleratorItem::staticMetaObject), {},
                           TResourceItemAcceleratorProperty::ClassInfo());
}
