// Time and memory of the XML reader on hostile text: entity references in attribute values, elements
// with many attributes, and the worst the limits still let through. Each case parses the text and, when
// it is taken, reads every attribute of every element, as the XML view does.
// Usage: XmlHostileFigures
#include "platform/XmlDom.h"

#include <QElapsedTimer>
#include <QList>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray EntityAttribute(int Size, int Count)
{
    QByteArray text = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"" + QByteArray(Size, 'x') + "\">]><r a=\"";
    for (int i = 0; i < Count; ++i) text += "&e;";
    return text + "\"/>";
}

QByteArray Element(int Attributes)
{
    QByteArray text = "<a";
    for (int i = 0; i < Attributes; ++i) text += " a" + QByteArray::number(i) + "=\"\"";
    return text + "/>\n";
}

// Elements of Attributes attributes each, one a line, up to about Size bytes.
QByteArray ManyElements(int Attributes, qsizetype Size)
{
    const QByteArray element = Element(Attributes);
    QByteArray text = "<r>";
    text.reserve(Size + 16);
    while (text.size() + element.size() < Size - 4) text += element;
    return text + "</r>";
}

qsizetype ReadAll(const TXmlNode& Node)
{
    qsizetype size = 0;
    for (const auto& attribute : Node.Attributes()) size += attribute.second.size();
    for (const TXmlNode& child : Node.ChildNodes()) size += ReadAll(child);
    return size;
}

void Measure(const char* Name, const QByteArray& Text)
{
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    try {
        const auto document = TXmlDocument::Parse(Text);
        outcome = QStringLiteral("read, %1 characters of attribute values").arg(ReadAll(document->DocumentNode()));
    } catch (const EXmlError& error) {
        outcome = QStringLiteral("refused: ") + error.Message();
    }
    std::printf("%-52s %9lld bytes %8lld ms  peak so far %8ld KiB  %s\n", Name, static_cast<long long>(Text.size()),
                static_cast<long long>(timer.elapsed()), PeakKiB(), qPrintable(outcome));
    std::fflush(stdout);
}

} // namespace

int main()
{
    Measure("60 KB entity referenced 1,000 times", EntityAttribute(60000, 1000));
    Measure("60 KB entity referenced 10,000 times", EntityAttribute(60000, 10000));
    Measure("10 KB entity just under the expansion budget", EntityAttribute(10000, MaxXmlTextLength / 10001));
    Measure("one element of 100,000 attributes", Element(100000));
    Measure("one element of 200,000 attributes", Element(200000));
    Measure("8 MB of elements with 8 attributes", ManyElements(8, 8 * 1024 * 1024));
    Measure("8 MB of elements at the attribute limit", ManyElements(MaxXmlAttributes, 8 * 1024 * 1024));
    Measure("64 MB of elements at the attribute limit", ManyElements(MaxXmlAttributes, MaxXmlSize - 16));
    return 0;
}
