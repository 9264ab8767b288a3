/*
 * Builds the bytes of a resource file from a list of resources. An empty record with ordinal type
 * and name 0 comes first, then every resource that has data, then every resource without data.
 * AppendRecord writes each record as its header followed by its data, padded to four bytes.
 */
#include "RcResWriter.h"

#include "platform/HugePages.h"

namespace rc {

namespace {

void AppendRecord(TDataBuilder& Out, const TResource& Resource)
{
    TDataBuilder header;
    header.NameOrOrdinal(Resource.Type);
    header.NameOrOrdinal(Resource.Name);
    header.AlignTo4();
    // The header size is 8 for the two size DWORDs, plus the padded type and name, plus 16 for the
    // data version, flags, language, version and characteristics written after them.
    const qsizetype headerSize = 8 + header.Size() + 16;
    Out.DWord(static_cast<uint32_t>(Resource.Data.size()));
    Out.DWord(static_cast<uint32_t>(headerSize));
    Out.Bytes(header.Data());
    Out.DWord(0); // data version
    Out.Word(Resource.MemoryFlags);
    Out.Word(Resource.Language);
    Out.DWord(Resource.Version);
    Out.DWord(Resource.Characteristics);
    Out.Bytes(Resource.Data);
    Out.AlignTo4();
}

} // namespace

QByteArray ResFileData(const std::vector<TResource>& Resources)
{
    TDataBuilder out;
    // The whole file's room up front: a big script's file grew by copying itself again and again.
    qsizetype size = 32;
    // This is an upper estimate per record: fixed fields and name slack, two bytes per name
    // character, the data, and up to three bytes of padding.
    for (const TResource& r : Resources) size += 32 + 8 + 2 * (r.Type.Name.size() + r.Name.Name.size()) + r.Data.size() + 3;
    out.Reserve(size);
    AdviseHugePages(out.Data().constData(), size_t(size));
    TResource blank;
    blank.Type = TNameOrdinal::FromOrdinal(0);
    blank.Name = TNameOrdinal::FromOrdinal(0);
    AppendRecord(out, blank);
    for (const TResource& r : Resources)
        if (!r.Data.isEmpty()) AppendRecord(out, r);
    for (const TResource& r : Resources)
        if (r.Data.isEmpty()) AppendRecord(out, r);
    return out.Data();
}

} // namespace rc
