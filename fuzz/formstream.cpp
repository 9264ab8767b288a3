// Form streams: the input read as binary records, as text blocks and as a form file. Whatever reads
// must write back and read again equal, and a binary form's text must read as the same form once its
// integers and strings take the types that text gives them.
#include "FuzzCommon.h"

#include "platform/FormStream.h"

namespace {

TFormValue Canonical(const TFormValue& v);

std::vector<TFormProperty> Canonical(const std::vector<TFormProperty>& properties)
{
    std::vector<TFormProperty> result;
    result.reserve(properties.size());
    for (const TFormProperty& p : properties) result.push_back({p.Name, Canonical(p.Value)});
    return result;
}

// The value as the text form keeps it: integers in their smallest type, strings by their content. Built
// part by part: copying a value whole and then replacing its lists would copy every subtree once for each
// level above it.
TFormValue Canonical(const TFormValue& v)
{
    if (v.IsInteger()) return TFormValue::Integer(v.Int);
    if (v.IsString()) return TFormValue::String(v.AsString());
    TFormValue result;
    result.Type = v.Type;
    result.Int = v.Int;
    result.Float = v.Float;
    result.Extended = v.Extended;
    result.Bytes = v.Bytes;
    result.Text = v.Text;
    result.Elements = v.Elements;
    result.List.reserve(v.List.size());
    for (const TFormValue& item : v.List) result.List.push_back(Canonical(item));
    result.Items.reserve(v.Items.size());
    for (const TFormCollectionItem& item : v.Items)
        result.Items.push_back({item.HasOrder, item.Order, Canonical(item.Properties)});
    return result;
}

TFormObject Canonical(const TFormObject& o)
{
    TFormObject result;
    result.Flags = o.Flags;
    result.ChildPos = o.ChildPos;
    result.ClassName = o.ClassName;
    result.Name = o.Name;
    result.Properties = Canonical(o.Properties);
    result.Children.reserve(o.Children.size());
    for (const TFormObject& child : o.Children) result.Children.push_back(Canonical(child));
    return result;
}

// Writing what was read may not fail.
template <typename F>
auto MustWork(const char* what, F body)
{
    try {
        return body();
    } catch (const Exception& e) {
        FuzzFinding(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), e.Message()));
    }
}

void CheckBinary(const QByteArray& data)
{
    const std::vector<TFormObject> objects = FormStream::ReadBinaryAll(data);
    QByteArray binary, text;
    std::vector<TFormObject> canonical;
    bool textTooLong = false;
    MustWork("writing the forms read", [&] {
        for (const TFormObject& o : objects) {
            binary += FormStream::WriteBinary(o);
            canonical.push_back(Canonical(o));
            // Text past its limit is the one refusal a form that was read may meet.
            try {
                text += FormStream::WriteText(o);
            } catch (const EFormTextTooLong&) {
                textTooLong = true;
            }
        }
        return 0;
    });
    if (MustWork("reading the binary written", [&] { return FormStream::ReadBinaryAll(binary); }) != objects)
        FuzzFinding(QStringLiteral("the binary form written back reads differently"));
    if (textTooLong || text.size() > FormStream::MaxTextSize) {
        try {
            FormStream::ObjectBinaryToText(data);
            FuzzFinding(QStringLiteral("the converter wrote text past its limit"));
        } catch (const EFormTextTooLong&) {
        }
        return;
    }
    if (MustWork("reading the text written", [&] { return FormStream::ReadTextAll(text); }) != canonical)
        FuzzFinding(QStringLiteral("the text of a binary form reads differently"));
    if (MustWork("converting to text", [&] { return FormStream::ObjectBinaryToText(data); }) != text)
        FuzzFinding(QStringLiteral("the converter and the writer give different text"));
}

void CheckText(const QByteArray& data)
{
    const std::vector<TFormObject> objects = FormStream::ReadTextAll(data);
    QByteArray binary, text;
    MustWork("writing the forms read", [&] {
        for (const TFormObject& o : objects) {
            binary += FormStream::WriteBinary(o);
            text += FormStream::WriteText(o);
        }
        return 0;
    });
    if (MustWork("reading the text written", [&] { return FormStream::ReadTextAll(text); }) != objects)
        FuzzFinding(QStringLiteral("the text form written back reads differently"));
    if (MustWork("reading the binary written", [&] { return FormStream::ReadBinaryAll(binary); }) != objects)
        FuzzFinding(QStringLiteral("the binary of a text form reads differently"));
    if (MustWork("converting to binary", [&] { return FormStream::ObjectTextToBinary(data); }) != binary)
        FuzzFinding(QStringLiteral("the converter and the writer give different binary"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    FuzzRun([&] { CheckBinary(bytes); });
    FuzzRun([&] { CheckText(bytes); });
    FuzzRun([&] {
        const QByteArray stream = FormStream::UnwrapResource(bytes);
        for (const QString& name : {QStringLiteral("TFORM1"), QStringLiteral("T\u00c9")}) {
            const QByteArray wrapped = MustWork("wrapping", [&] { return FormStream::WrapResource(stream, name); });
            if (MustWork("unwrapping", [&] { return FormStream::UnwrapResource(wrapped); }) != stream)
                FuzzFinding(QStringLiteral("a wrapped stream comes back different"));
        }
        CheckBinary(stream);
    });
    return 0;
}
