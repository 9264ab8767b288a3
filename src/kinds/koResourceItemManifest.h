// Application manifests (RT_MANIFEST): the manifest's bytes as stored, normally UTF-8 XML.
#pragma once

#include "model/koResourcesItem.h"

#include <QByteArray>

class TManifestResourceItem : public TResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TManifestResourceItem, TResourceItem)
    Q_PROPERTY(QString Filename READ Filename WRITE SetFilename)

public:
    explicit TManifestResourceItem(const TResourceIdent& AResName = TResourceIdent());
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*);
    RESOURCE_ITEM_ORDINAL_TYPE(TManifestResourceItem, RT_MANIFEST)
    // Plain ASCII that starts "<?xml" and names "<assembly" early on.
    static bool HandlesFile(const QString&, TStream* Data);
    static TResourceItemCapabilities Capabilities() { return {rcWrite, rcCreate, rcLoad, rcSave}; }
    static QString ResourceTypeName() { return QStringLiteral("Manifest"); }
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);

    const QByteArray& Data() const
    {
        DecodeIfPending();
        return FData;
    }
    void Clear() override;
    // The bytes up to the first zero byte, which is not kept.
    void LoadFromStream(TStream& Stream, int64_t Size) override;
    void SaveToStream(TStream& Stream) override;
    void InitializeNewItem() override;
    // A dependent assembly or a file without a name: a loader refuses the manifest (a program carrying
    // it does not start), so it is not written. XML that does not parse is the text editor's to tell.
    QString IncompleteElement() const override;
    // The same document: declaration, elements, attributes and texts; the blanks between elements,
    // which the pages' writing indents anew, are no content there (blanks typed into the text are).
    bool ContentIs(const QByteArray& Bytes) override;

protected:
    int GetSize() const override { return static_cast<int>(FData.size()); }

private:
    QByteArray FData;
};

// The manifest a new item starts with; Architecture names the processor of the common controls it
// depends on ("x86", "amd64", "arm64", or "*" for any).
QByteArray ManifestTemplate(const QString& Architecture = QStringLiteral("*"));

void koResourceItemManifest_Initialize();
void koResourceItemManifest_Finalize();
