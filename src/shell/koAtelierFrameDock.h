// The workspace's dock layout and the settings that keep it.
#pragma once

#include "koConfigurationService.h"

#include <QByteArray>
#include <optional>

class TFrameAtelier;

// The bytes of a layout kept as hexadecimal text (two digits per byte); nothing when the text is not
// such a text.
std::optional<QByteArray> DockLayoutFromHex(const QString& Text);

// The workspace's settings: whether they were ever saved, the dock layout as hexadecimal text, and the
// size the dock host had then (-1 when not known), which the layout fits exactly.
class TAtelierSettings : public TCustomSettings {
    Q_OBJECT
    Q_PROPERTY(bool Valid MEMBER FValid)
    Q_PROPERTY(QString Layout MEMBER FLayout)
    Q_PROPERTY(int LayoutWidth MEMBER FLayoutWidth)
    Q_PROPERTY(int LayoutHeight MEMBER FLayoutHeight)
    Q_CLASSINFO("default:Valid", "false")
    Q_CLASSINFO("default:LayoutWidth", "-1")
    Q_CLASSINFO("default:LayoutHeight", "-1")

public:
    explicit TAtelierSettings(TFrameAtelier* Owner) : FOwner(Owner) {}
    bool Valid() const { return FValid; }
    QString Layout() const { return FLayout; }
    void SetLayout(const QString& Value) { FLayout = Value; }
    bool ApplySettings() override;
    bool UpdateSettings() override;

private:
    TFrameAtelier* FOwner;
    bool FValid = false;
    QString FLayout;
    int FLayoutWidth = -1;
    int FLayoutHeight = -1;
};
