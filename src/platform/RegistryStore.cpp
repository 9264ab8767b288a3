/*
 * Keeps registry-style settings in memory as a tree of keys and typed values, loaded from and
 * saved to one JSON file. Paths are backslash-separated and matched case-insensitively: FindKey
 * walks an existing path and ForceKey creates the keys a path lacks. Every write or delete reports
 * to Changed, which saves at once unless BeginUpdate calls are open, in which case the last
 * EndUpdate saves. Load is strict: any malformed part discards the whole file in favour of
 * defaults with one warning, and a file that exists but could not be opened is not written over.
 * Persist writes a new file and renames it without syncing; Flush syncs and throws on failure.
 */
#include "RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVariant>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// Type says which QVariant alternative Data holds, and KeyToJson, GetDataSize and the Read
// functions all read Data by that Type.
struct TRegValue {
    QString Name;
    TRegDataType Type = rdUnknown;
    QVariant Data; // QString, int32_t, QByteArray or QStringList by Type
};

// Each child is owned by its parent through a unique_ptr, so erasing it from Keys frees its whole
// subtree.
struct TRegKey {
    QString Name;
    std::vector<TRegValue> Values;
    std::vector<std::unique_ptr<TRegKey>> Keys; // kept in case-insensitive name order

    // A linear, case-insensitive search. The callers in this file call AddChild only after this
    // has returned null, so child names stay unique.
    TRegKey* Child(const QString& name) const
    {
        for (const auto& key : Keys)
            if (key->Name.compare(name, Qt::CaseInsensitive) == 0) return key.get();
        return nullptr;
    }
    TRegKey* AddChild(const QString& name)
    {
        // lower_bound keeps Keys in case-insensitive order, which GetKeyNames and the saved file
        // then show: adding "b" to ["A", "C"] places it between them.
        auto it = std::lower_bound(Keys.begin(), Keys.end(), name, [](const auto& key, const QString& n) {
            return key->Name.compare(n, Qt::CaseInsensitive) < 0;
        });
        auto key = std::make_unique<TRegKey>();
        key->Name = name;
        return Keys.insert(it, std::move(key))->get();
    }
    // Values keep their insertion order, and the lookup ignores case just as key lookups do.
    TRegValue* Value(const QString& name)
    {
        for (auto& value : Values)
            if (value.Name.compare(name, Qt::CaseInsensitive) == 0) return &value;
        return nullptr;
    }
};

namespace {
// Function-local statics give the override and the hook one instance each, created on first use
// whatever the order of static initialisation.
QString& fileNameOverride()
{
    static QString name;
    return name;
}

TRegistryWarningHook& warningHook()
{
    static TRegistryWarningHook hook;
    return hook;
}

// When a hook is installed it receives the warning instead of the Qt log.
void Warn(const QString& message)
{
    if (warningHook())
        warningHook()(message);
    else
        qWarning().noquote() << message;
}

// Empty parts are dropped, so "\A\\B\" gives A and B, and an empty path names the root.
QStringList SplitPath(const QString& path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

// These names are the type field in the file, and TypeFromName depends on them being distinct.
const char* TypeName(TRegDataType type)
{
    switch (type) {
    case rdString: return "string";
    case rdExpandString: return "expandString";
    case rdInteger: return "integer";
    case rdBinary: return "binary";
    case rdMultiString: return "multiString";
    case rdUnknown: break;
    }
    return "unknown";
}

// An unknown or missing type name gives rdUnknown, which KeyFromJson rejects as corruption.
TRegDataType TypeFromName(const QString& name)
{
    for (TRegDataType type : {rdString, rdExpandString, rdInteger, rdBinary, rdMultiString})
        if (name == QLatin1String(TypeName(type))) return type;
    return rdUnknown;
}

// Binary data goes out as base64 text and multi-strings as JSON arrays; the two string types go
// out as plain text. Each child's name is put into its own object by the parent, so the root
// object has no name.
QJsonObject KeyToJson(const TRegKey& key)
{
    QJsonArray values;
    for (const TRegValue& value : key.Values) {
        QJsonObject v;
        v[QStringLiteral("name")] = value.Name;
        v[QStringLiteral("type")] = QLatin1String(TypeName(value.Type));
        switch (value.Type) {
        case rdInteger: v[QStringLiteral("data")] = value.Data.toInt(); break;
        case rdBinary: v[QStringLiteral("data")] = QString::fromLatin1(value.Data.toByteArray().toBase64()); break;
        case rdMultiString: v[QStringLiteral("data")] = QJsonArray::fromStringList(value.Data.toStringList()); break;
        default: v[QStringLiteral("data")] = value.Data.toString(); break;
        }
        values.append(v);
    }
    QJsonArray keys;
    for (const auto& child : key.Keys) {
        QJsonObject k = KeyToJson(*child);
        k[QStringLiteral("name")] = child->Name;
        keys.append(k);
    }
    QJsonObject result;
    result[QStringLiteral("values")] = values;
    result[QStringLiteral("keys")] = keys;
    return result;
}

// Every parse failure goes through this exception, which Load catches before it drops the whole
// file.
[[noreturn]] void Corrupt(const QString& what) { throw ERegistryException(what); }

// Strict: anything unexpected makes the whole file unusable rather than half-read.
void KeyFromJson(const QJsonObject& json, TRegKey& key, int depth)
{
    // The depth cap makes a deeply nested file throw rather than recurse without bound.
    if (depth > 512) Corrupt(QStringLiteral("keys nested too deeply"));
    for (const QJsonValue& item : json.value(QStringLiteral("values")).toArray()) {
        const QJsonObject v = item.toObject();
        const QJsonValue name = v.value(QStringLiteral("name"));
        const QJsonValue data = v.value(QStringLiteral("data"));
        TRegValue value;
        if (!name.isString()) Corrupt(QStringLiteral("a value without a name"));
        value.Name = name.toString();
        value.Type = TypeFromName(v.value(QStringLiteral("type")).toString());
        switch (value.Type) {
        case rdString:
        case rdExpandString:
            if (!data.isString()) Corrupt(QStringLiteral("value \"%1\" is not text").arg(value.Name));
            value.Data = data.toString();
            break;
        case rdInteger: {
            // A non-number reads as 0.5, which also fails the whole-number test. For example, 3.0
            // passes, while 3.5 and 3e10 do not.
            const double d = data.toDouble(0.5);
            // The range first: converting a number beyond the integer's range is undefined.
            if (!data.isDouble() || !(d >= INT32_MIN && d <= INT32_MAX) || d != std::trunc(d))
                Corrupt(QStringLiteral("value \"%1\" is not a 32-bit integer").arg(value.Name));
            value.Data = QVariant::fromValue(static_cast<int32_t>(d));
            break;
        }
        case rdBinary: {
            // A non-string decodes as empty text and succeeds, so the isString test on the next
            // line is what rejects it.
            const auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                                 QByteArray::AbortOnBase64DecodingErrors);
            if (!data.isString() || !decoded) Corrupt(QStringLiteral("value \"%1\" is not base64").arg(value.Name));
            value.Data = *decoded;
            break;
        }
        case rdMultiString: {
            QStringList strings;
            if (!data.isArray()) Corrupt(QStringLiteral("value \"%1\" is not a list").arg(value.Name));
            for (const QJsonValue& s : data.toArray()) {
                if (!s.isString()) Corrupt(QStringLiteral("value \"%1\" is not a list of text").arg(value.Name));
                strings.append(s.toString());
            }
            value.Data = strings;
            break;
        }
        case rdUnknown: Corrupt(QStringLiteral("value \"%1\" has an unknown type").arg(value.Name));
        }
        // If a name is repeated under one key, even with different case, only the last entry is
        // kept, and its spelling replaces the earlier one.
        if (TRegValue* existing = key.Value(value.Name))
            *existing = std::move(value);
        else
            key.Values.push_back(std::move(value));
    }
    // Children whose names differ only in case merge into one key, and the later child's values
    // overwrite the earlier ones.
    for (const QJsonValue& item : json.value(QStringLiteral("keys")).toArray()) {
        const QJsonObject k = item.toObject();
        const QString name = k.value(QStringLiteral("name")).toString();
        // A name containing a backslash could not be reached by any path, so it counts as
        // corruption.
        if (name.isEmpty() || name.contains(QLatin1Char('\\'))) Corrupt(QStringLiteral("a key with an invalid name"));
        TRegKey* child = key.Child(name);
        KeyFromJson(k, child ? *child : *key.AddChild(name), depth + 1);
    }
}

// The size of the text as UTF-16 with a terminator: "abc" gives (3 + 1) * 2 = 8.
int StringSize(const QString& s) { return static_cast<int>((s.size() + 1) * 2); }
} // namespace

TRegistryStore::TRegistryStore() : FRoot(std::make_unique<TRegKey>()) {}

// Load only warns on a missing, unreadable or damaged file, leaving an empty tree.
TRegistryStore::TRegistryStore(const QString& fileName) : FFileName(fileName), FRoot(std::make_unique<TRegKey>())
{
    Load();
}

TRegistryStore::~TRegistryStore() = default;

std::shared_ptr<TRegistryStore> TRegistryStore::OpenCurrentUser()
{
    return std::make_shared<TRegistryStore>(RegistryFileName());
}

// Load starts from an empty tree and clear flags, so a failed reload leaves defaults rather than
// the previous contents.
void TRegistryStore::Load()
{
    FRoot = std::make_unique<TRegKey>();
    FDirty = false;
    FUnreadFile = false;
    FOnDisk.clear();
    // With no file name or no file yet, the tree stays empty and no warning is given; the first
    // change writes the file.
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName)) return;
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // This is set only when a regular file exists but cannot be opened, and it makes Write
        // refuse to replace that file.
        FUnreadFile = QFileInfo(FFileName).isFile();
        Warn(QStringLiteral("The settings file \"%1\" cannot be read (%2); default settings are used.")
                 .arg(QDir::toNativeSeparators(FFileName), file.errorString()));
        return;
    }
    QJsonParseError error{};
    const QByteArray bytes = file.readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    try {
        if (error.error != QJsonParseError::NoError) Corrupt(error.errorString());
        if (!doc.isObject() || !doc.object().value(QStringLiteral("root")).isObject())
            Corrupt(QStringLiteral("no root key"));
        KeyFromJson(doc.object().value(QStringLiteral("root")).toObject(), *FRoot, 0);
        // The bytes are recorded only after the whole tree has parsed. After a damaged file this
        // stays empty, so the next Write replaces the file.
        FOnDisk = bytes;
    } catch (const ERegistryException& e) {
        // A half-filled tree is dropped so that nothing from the damaged file is used.
        FRoot = std::make_unique<TRegKey>();
        Warn(QStringLiteral("The settings file \"%1\" is damaged (%2); default settings are used.")
                 .arg(QDir::toNativeSeparators(FFileName), e.Message()));
    }
}

void TRegistryStore::Reload()
{
    Load();
}

// Unlike Persist, this writes with a sync even when the text is unchanged and turns a failure into
// an exception.
void TRegistryStore::Flush()
{
    if (const QString why = Write(true); !why.isEmpty())
        throw ERegistryException(
            QStringLiteral("Failed to write the settings file \"%1\": %2").arg(QDir::toNativeSeparators(FFileName), why));
}

QString TRegistryStore::Write(bool Sync)
{
    // The flag is cleared before any early return, so EndUpdate does not retry a failed write;
    // only a later change writes again.
    FDirty = false;
    if (FFileName.isEmpty()) return {};
    // The file existed but could not be read at load time, so writing would replace settings that
    // were never read.
    if (FUnreadFile && QFileInfo(FFileName).isFile())
        return QStringLiteral("it could not be read, so it is not written over");
    QJsonObject top;
    top[QStringLiteral("version")] = 1;
    top[QStringLiteral("root")] = KeyToJson(*FRoot);
    const QByteArray bytes = QJsonDocument(top).toJson();
    // Nothing changed in the file's text: no write, no rename (a choice of an item saves its view's
    // settings, mostly as they were read).
    if (!Sync && bytes == FOnDisk && QFileInfo::exists(FFileName)) return {};
    // This creates the settings folder on the first save; if that fails, the open below fails too.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    if (Sync) {
        // QSaveFile writes to a temporary file and renames it over the target on commit, so a
        // reader sees either the whole old text or the whole new one.
        QSaveFile file(FFileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) return file.errorString();
        FOnDisk = bytes;
        return {};
    }
    // Still whole or not at all for a reader (a new file renamed over the old), but not waited for on the
    // disk: the window writes after each change, and a sync there stalls it for as long as the disk is busy.
    QTemporaryFile file(FFileName + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) < 0 || !file.flush()) return file.errorString();
    // This copies the old file's permissions onto the replacement so its access stays the same.
    if (QFileInfo::exists(FFileName)) file.setPermissions(QFile::permissions(FFileName));
    file.close();
    // rename replaces the target in one step. If it fails, the temporary file is still removed
    // automatically when file is destroyed.
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(FFileName).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // After the rename the temporary name is gone, so auto-remove is turned off and the destructor
    // deletes nothing under that name.
    file.setAutoRemove(false);
    FOnDisk = bytes;
    return {};
}

void TRegistryStore::Persist()
{
    // A change is made in memory whatever the file does: the program goes on with it. A file that cannot
    // be written (read-only, another user's, a folder in its place) is said once, not at every change;
    // the next change tries again.
    const QString why = Write(false);
    if (why.isEmpty()) {
        FWriteFailed = false;
    } else if (!std::exchange(FWriteFailed, true)) {
        Warn(QStringLiteral("The settings file \"%1\" cannot be written (%2); settings changed now are kept only until the "
                            "program ends.")
                 .arg(QDir::toNativeSeparators(FFileName), why));
    }
}

// Calls nest, and saving waits until the count falls back to zero.
void TRegistryStore::BeginUpdate() { ++FUpdateCount; }

void TRegistryStore::EndUpdate()
{
    ATELIER_ASSERT(FUpdateCount > 0);
    // A save happens only if a change came in during the batch.
    if (--FUpdateCount == 0 && FDirty) Persist();
}

// Every mutation calls this after its change is already made in memory.
void TRegistryStore::Changed()
{
    FDirty = true;
    if (FUpdateCount == 0) Persist();
}

TRegKey* TRegistryStore::FindKey(const QString& path) const
{
    TRegKey* key = FRoot.get();
    for (const QString& part : SplitPath(path)) {
        key = key->Child(part);
        if (!key) return nullptr;
    }
    return key;
}

// Missing keys along the path are created, and created reports whether any were made; an empty
// path returns the root.
TRegKey* TRegistryStore::ForceKey(const QString& path, bool* created)
{
    bool made = false;
    TRegKey* key = FRoot.get();
    for (const QString& part : SplitPath(path)) {
        TRegKey* child = key->Child(part);
        if (!child) {
            child = key->AddChild(part);
            made = true;
        }
        key = child;
    }
    if (created) *created = made;
    return key;
}

bool TRegistryStore::KeyExists(const QString& path) const { return FindKey(path) != nullptr; }

bool TRegistryStore::CreateKey(const QString& path)
{
    bool created = false;
    ForceKey(path, &created);
    // A key that already exists is not a change, so nothing is saved.
    if (created) Changed();
    return created;
}

bool TRegistryStore::DeleteKey(const QString& path)
{
    QStringList parts = SplitPath(path);
    TRegKey* key = FindKey(path);
    if (!key) return false;
    // An empty path clears the whole tree, including the root's values.
    if (parts.isEmpty()) {
        FRoot = std::make_unique<TRegKey>();
    } else {
        // The parent is looked up again by path, and it exists because the key itself was found
        // through it.
        TRegKey* parent = FindKey(QStringList(parts.mid(0, parts.size() - 1)).join(QLatin1Char('\\')));
        // Erasing the owning unique_ptr frees the key and its subtree, so key dangles after this
        // line.
        std::erase_if(parent->Keys, [key](const auto& k) { return k.get() == key; });
    }
    Changed();
    return true;
}

QStringList TRegistryStore::GetKeyNames(const QString& path) const
{
    QStringList names;
    if (const TRegKey* key = FindKey(path))
        for (const auto& child : key->Keys) names.append(child->Name);
    return names;
}

QStringList TRegistryStore::GetValueNames(const QString& path) const
{
    QStringList names;
    if (const TRegKey* key = FindKey(path))
        for (const TRegValue& value : key->Values) names.append(value.Name);
    return names;
}

bool TRegistryStore::ValueExists(const QString& path, const QString& name) const
{
    return GetDataType(path, name) != rdUnknown;
}

TRegDataType TRegistryStore::GetDataType(const QString& path, const QString& name) const
{
    TRegKey* key = FindKey(path);
    const TRegValue* value = key ? key->Value(name) : nullptr;
    return value ? value->Type : rdUnknown;
}

// The result is in bytes: text as UTF-16 with its terminator, an integer as 4, binary as its
// length; a missing value gives -1.
int TRegistryStore::GetDataSize(const QString& path, const QString& name) const
{
    TRegKey* key = FindKey(path);
    const TRegValue* value = key ? key->Value(name) : nullptr;
    if (!value) return -1;
    switch (value->Type) {
    case rdString:
    case rdExpandString: return StringSize(value->Data.toString());
    case rdInteger: return 4;
    case rdBinary: return static_cast<int>(value->Data.toByteArray().size());
    case rdMultiString: {
        // A multi-string ends with one extra empty terminator, so {"a", "bc"} gives 2 + 4 + 6 =
        // 12.
        int size = 2;
        for (const QString& s : value->Data.toStringList()) size += StringSize(s);
        return size;
    }
    case rdUnknown: break;
    }
    return -1;
}

bool TRegistryStore::DeleteValue(const QString& path, const QString& name)
{
    TRegKey* key = FindKey(path);
    if (!key) return false;
    // Every value whose name matches, ignoring case, is removed.
    const auto removed = std::erase_if(key->Values, [&](const TRegValue& v) {
        return v.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (removed) Changed();
    return removed > 0;
}

namespace {
// This throws when the key or value is missing or when the value's type is not in types. The
// reference stays valid only while the value stays in the tree.
const QVariant& ReadValue(TRegKey* key, const QString& path, const QString& name, std::initializer_list<TRegDataType> types)
{
    TRegValue* value = key ? key->Value(name) : nullptr;
    if (!value) throw ERegistryException(QStringLiteral("Value \"%1\" not found in key \"%2\"").arg(name, path));
    if (std::find(types.begin(), types.end(), value->Type) == types.end())
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->Data;
}
} // namespace

QString TRegistryStore::ReadString(const QString& path, const QString& name) const
{
    // Both string types read as text, and any other type throws.
    return ReadValue(FindKey(path), path, name, {rdString, rdExpandString}).toString();
}

int32_t TRegistryStore::ReadInteger(const QString& path, const QString& name) const
{
    return ReadValue(FindKey(path), path, name, {rdInteger}).value<int32_t>();
}

QByteArray TRegistryStore::ReadBinaryData(const QString& path, const QString& name) const
{
    return ReadValue(FindKey(path), path, name, {rdBinary}).toByteArray();
}

QStringList TRegistryStore::ReadMultiString(const QString& path, const QString& name) const
{
    return ReadValue(FindKey(path), path, name, {rdMultiString}).toStringList();
}

namespace {
// An existing value, matched ignoring case, keeps its position and gets a new type and data; a new
// name is appended at the end.
void Put(TRegKey* key, const QString& name, TRegDataType type, QVariant data)
{
    if (TRegValue* value = key->Value(name)) {
        value->Type = type; // the first spelling of the name is kept, as the platform does
        value->Data = std::move(data);
    } else {
        key->Values.push_back({name, type, std::move(data)});
    }
}
} // namespace

void TRegistryStore::WriteString(const QString& path, const QString& name, const QString& value)
{
    // ForceKey creates the path as needed, so a write never fails for lack of a key.
    Put(ForceKey(path), name, rdString, value);
    Changed();
}

void TRegistryStore::WriteExpandString(const QString& path, const QString& name, const QString& value)
{
    Put(ForceKey(path), name, rdExpandString, value);
    Changed();
}

void TRegistryStore::WriteInteger(const QString& path, const QString& name, int32_t value)
{
    Put(ForceKey(path), name, rdInteger, QVariant::fromValue(value));
    Changed();
}

void TRegistryStore::WriteBinaryData(const QString& path, const QString& name, const QByteArray& value)
{
    Put(ForceKey(path), name, rdBinary, value);
    Changed();
}

void TRegistryStore::WriteMultiString(const QString& path, const QString& name, const QStringList& value)
{
    Put(ForceKey(path), name, rdMultiString, value);
    Changed();
}

// The override from SetRegistryFileName wins, then the ATELIER_REGISTRY_FILE environment variable,
// then registry.json in the application's writable config folder.
QString RegistryFileName()
{
    if (!fileNameOverride().isEmpty()) return fileNameOverride();
    const QString env = qEnvironmentVariable("ATELIER_REGISTRY_FILE");
    if (!env.isEmpty()) return env;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/registry.json");
}

// This returns the previous override, and an empty name brings the normal lookup back. Stores that
// are already open keep their own file name.
QString SetRegistryFileName(const QString& fileName)
{
    return std::exchange(fileNameOverride(), fileName);
}

// This returns the previous hook so the caller can put it back; an empty hook sends warnings to
// the Qt log again.
TRegistryWarningHook SetRegistryWarningHook(TRegistryWarningHook hook)
{
    return std::exchange(warningHook(), std::move(hook));
}
