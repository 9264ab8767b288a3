// Qt's MIME data seen as a data object and the reverse. Text from other programs arrives as text/plain
// in a charset; the data object offers it in the forms the text formats read (Unicode, ANSI and OEM in
// code pages, the locale), and rich text, HTML, CSV, the cut marker of file managers and any format
// carried under its own name. File URLs become the file drop list and single file names, other URLs and
// titled links the link formats with a one-file shortcut, and BMP, PNG and Qt's own images a DIB.
#pragma once

#include "DataTransfer.h"

#include <QMimeData>
#include <QPointer>
#include <map>
#include <optional>

// A read-only data object over a QMimeData, which must stay alive while it is read (an external drag's
// data lives only as long as the drop event). Values a target writes back (the performed effect, paste
// succeeded) are kept in the object itself and read back from it.
class TMimeDataObject : public IDataObject {
public:
    explicit TMimeDataObject(const QMimeData* Data);

    HRESULT GetData(const TFormatEtc& format, TStgMedium& medium) override;
    HRESULT QueryGetData(const TFormatEtc& format) override;
    HRESULT SetData(const TFormatEtc& format, TStgMedium& medium, bool release) override;
    QList<TFormatEtc> EnumFormatEtc() override;

    // The sides the header of the picture offered (a PNG, else a BMP) claims, read without decoding it
    // (the picture format decodes it whole); false when no such header gives them.
    bool PictureSides(int64_t& Width, int64_t& Height) const;

    // The value a target wrote back under a format, when it did.
    std::optional<QByteArray> WrittenBack(uint16_t cf) const;

    // The text of MIME data, decoded by the charset its type names; nothing when there is no text.
    static std::optional<QString> MimeText(const QMimeData* Data);

    // The X selection that holds the data when another program offers it ("XdndSelection" for a drag,
    // "CLIPBOARD" for a paste): types that Qt lists under other names are read from it.
    void SetXSelection(const QByteArray& Selection) { FXSelection = Selection; }

private:
    struct TLinks {
        QStringList Files;
        QByteArray URL;
        QString Title;
    };
    TLinks Links() const;
    bool HasPicture() const;
    QList<uint16_t> Offered() const;
    std::optional<QByteArray> Render(uint16_t cf, int32_t lindex = -1) const;
    QPointer<QMimeData> FData;
    std::map<uint16_t, QByteArray> FWritten;
    QByteArray FXSelection;
    // The links, once read: reading them may ask another program.
    mutable std::optional<TLinks> FLinks;
};

// A QMimeData that renders a data object on demand: for our own drags and clipboard offers.
class TDataObjectMimeData : public QMimeData {
public:
    explicit TDataObjectMimeData(IDataObjectPtr DataObject);
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    IDataObject* DataObject() const { return FDataObject.get(); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    IDataObjectPtr FDataObject;
};

// The bytes of one format of a data object, from a global block or a stream.
std::optional<QByteArray> GetDataBytes(IDataObject* DataObject, uint16_t cf);
// Puts a data object on the clipboard.
void OleSetClipboard(IDataObjectPtr DataObject);
// "HTML Format" around an HTML fragment (UTF-8, byte offsets).
QByteArray HtmlClipboardBlock(const QString& Fragment);
