#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Read-only view of a registry hive read from a .reg text file (REGEDIT4,
// version 5.00 in UTF-16LE with BOM or UTF-8, Wine's user.reg). Nothing is
// ever written. What cannot be read is absent.
enum class TRegDataType {
    String,       // REG_SZ
    ExpandString, // REG_EXPAND_SZ
    DWord,        // REG_DWORD
    Binary,       // REG_BINARY
    MultiString,  // REG_MULTI_SZ
    Other,        // any other type, raw bytes kept
};

// The Windows type numbers of the types TRegDataType tells apart.
constexpr quint32 RegSzType = 1;       // REG_SZ
constexpr quint32 RegExpandSzType = 2; // REG_EXPAND_SZ
constexpr quint32 RegBinaryType = 3;   // REG_BINARY
constexpr quint32 RegDWordType = 4;    // REG_DWORD
constexpr quint32 RegMultiSzType = 7;  // REG_MULTI_SZ

struct TRegValue {
    TRegDataType Type = TRegDataType::String;
    quint32 RawType = RegSzType; // the Windows type number
    QString Text;                // String, ExpandString (stored text, unexpanded)
    quint32 DWord = 0;           // DWord
    QStringList Strings;         // MultiString
    QByteArray Data;             // raw bytes for Binary and Other
};

class TRegistryView {
public:
    TRegistryView();
    ~TRegistryView();
    TRegistryView(const TRegistryView&);
    TRegistryView& operator=(const TRegistryView&);

    // Never throws: a missing or unreadable file gives an empty view.
    static TRegistryView LoadFile(const QString& path);
    // The same for the bytes of such a file.
    static TRegistryView FromBytes(const QByteArray& bytes);
    // HKEY_CURRENT_USER as mapped: NIVORA_REGISTRY, else $WINEPREFIX/user.reg, else empty.
    // Read anew on every call.
    static TRegistryView CurrentUser();

    // Key paths are relative to the hive, "\" separated, a leading "\" optional,
    // compared without regard to case ("Software\\Corvent\\Nivora\\custom_aw\\Prefs").
    // name "" is the key's default value ("@" in the file).
    std::optional<TRegValue> Value(const QString& key, const QString& name) const;

    // As the registry's typed reads: the text of a REG_SZ or REG_EXPAND_SZ value,
    // the number of a REG_DWORD value (as signed 32 bits); none when the value is
    // missing or of another type.
    std::optional<QString> ReadString(const QString& key, const QString& name) const;
    std::optional<qint32> ReadInteger(const QString& key, const QString& name) const;

private:
    struct TData;
    std::shared_ptr<const TData> D;
};
