// A page of HTML read into a document of its own, with what it may load: only the parts of the web archive
// it was read from. Made without a widget, so that a big page can be read on a worker thread (the document
// classes are reentrant) and handed to the browser once read.
#pragma once

#include "MhtReader.h"

#include <QTextDocument>
#include <memory>
#include <optional>

class THtmlPage : public QTextDocument {
    Q_OBJECT

public:
    THtmlPage();
    // The page of HTML bytes (their charset found as DecodeHtmlBytes finds it); empty bytes: a blank page.
    static std::unique_ptr<THtmlPage> FromHtml(const QByteArray& Html);
    // An archive's page, with its style sheets applied and its parts to load.
    static std::unique_ptr<THtmlPage> FromArchive(TMhtArchive Archive);
    // Raises EMhtError where Data is a web archive that cannot be read.
    static std::unique_ptr<THtmlPage> FromData(const QByteArray& Data);

    // The part a URL of the page names; never a file or the network.
    QVariant loadResource(int Type, const QUrl& Name) override;

private:
    // By Content-ID for "cid:", else by location, relative to the page's own location.
    const TMhtPart* FindPart(const QUrl& Name) const;
    std::optional<TMhtArchive> FArchive;
};

// The text of HTML bytes: the charset named (from the archive's headers), else a byte-order mark or a
// <meta> charset, else the ANSI code page.
QString DecodeHtmlBytes(const QByteArray& Bytes, const QByteArray& Charset = {});
