#include "scanner/csp2.h"
#include "platform/uFileDescriptor.h"
#include "platform/uTempFile.h"
#include "scanner/csp2lib/csp2_abi.h"
#include <QFile>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A .qrc in a static library is dropped by the linker unless its
// initialiser is referenced.
static void InitCspResource()
{
    Q_INIT_RESOURCE(CS1504);
}

namespace {

// The loaded library and its bound entry points. The dynamic loader's handle
// is the process's, so the binding is too: one library per process, as the
// functions of csp2.h promise. Made before anything runs (constinit), never
// on first use.
struct TBinding {
    std::mutex Lock;
    void* Handle = nullptr;
    const csp2_ordinal_table* Table = nullptr;
    std::array<std::atomic<csp2_entry>, CSP2_ORDINAL_COUNT> Entries{};
};

constinit TBinding TheBinding;

csp2_entry BindEntry(int ordinal)
{
    TBinding& b = TheBinding;
    std::atomic<csp2_entry>& slot = b.Entries[ordinal - CSP2_ORDINAL_BASE];
    csp2_entry entry = slot.load(std::memory_order_acquire);
    if (entry)
        return entry;
    std::lock_guard lock(b.Lock);
    entry = slot.load(std::memory_order_relaxed);
    if (entry)
        return entry;
    if (!b.Handle)
        throw LibraryNotLoadedException(QStringLiteral("Library not loaded"));
    if (const csp2_ordinal_table* table = b.Table) {
        const quint32 at = quint32(ordinal) - table->base;
        if (ordinal >= int(table->base) && at < table->count && at < CSP2_ORDINAL_COUNT)
            entry = table->entries[at];
    }
    if (!entry)
        throw Exception(QStringLiteral("LoadLibrary(%1) failed").arg(ordinal));
    slot.store(entry, std::memory_order_release);
    return entry;
}

template <typename TFunction>
TFunction Bind(int ordinal)
{
    return reinterpret_cast<TFunction>(BindEntry(ordinal));
}

bool OnNoExecMount(const QByteArray& path)
{
    struct statvfs info;
    return ::statvfs(path.constData(), &info) == 0 && (info.f_flag & ST_NOEXEC);
}

bool CopyFile(const TFileDescriptor& from, const TFileDescriptor& to)
{
    char buffer[16384];
    for (;;) {
        const qint64 count = from.ReadSome(buffer, sizeof buffer);
        if (count <= 0)
            return count == 0;
        if (!to.WriteAll(buffer, count))
            return false;
    }
}

// A temporary folder mounted noexec refuses to map the file executable; an
// anonymous memory file holding the same bytes does not.
void* LoadFromMemoryFile(const QByteArray& path)
{
    const TFileDescriptor in(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!in.IsOpen())
        return nullptr;
    const TFileDescriptor memory(::memfd_create("cspdll", MFD_CLOEXEC));
    if (!memory.IsOpen() || !CopyFile(in, memory))
        return nullptr;
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(memory.Get());
    return ::dlopen(procPath.constData(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

bool LoadCspLibrary(const QString& path)
{
    FreeCspLibrary();
    const QByteArray file = QFile::encodeName(path);
    // Not even tried from a noexec mount: a refused dlopen there can leave
    // mappings of the file behind.
    void* handle = OnNoExecMount(file) ? LoadFromMemoryFile(file) : ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    TBinding& b = TheBinding;
    std::lock_guard lock(b.Lock);
    b.Handle = handle;
    b.Table = static_cast<const csp2_ordinal_table*>(::dlsym(handle, CSP2_TABLE_SYMBOL));
    return true;
}

void FreeCspLibrary()
{
    TBinding& b = TheBinding;
    std::lock_guard lock(b.Lock);
    for (auto& entry : b.Entries)
        entry.store(nullptr, std::memory_order_release);
    b.Table = nullptr;
    if (b.Handle)
        ::dlclose(b.Handle);
    b.Handle = nullptr;
}

qint32 csp2Init(qint32 port)
{
    return Bind<csp2_init_fn>(CSP2_ORD_INIT)(port);
}

qint32 csp2Restore()
{
    return Bind<csp2_void_fn>(CSP2_ORD_RESTORE)();
}

qint32 csp2WakeUp()
{
    return Bind<csp2_void_fn>(CSP2_ORD_WAKE_UP)();
}

qint32 csp2ReadData()
{
    return Bind<csp2_void_fn>(CSP2_ORD_READ_DATA)();
}

qint32 csp2ClearData()
{
    return Bind<csp2_void_fn>(CSP2_ORD_CLEAR_DATA)();
}

qint32 csp2PowerDown()
{
    return Bind<csp2_void_fn>(CSP2_ORD_POWER_DOWN)();
}

qint32 csp2GetPacket(char* buffer, qint32 index, qint32 size)
{
    return Bind<csp2_get_packet_fn>(CSP2_ORD_GET_PACKET)(buffer, index, size);
}

qint32 csp2GetDeviceId(char* buffer, qint32 size)
{
    return Bind<csp2_get_device_id_fn>(CSP2_ORD_GET_DEVICE_ID)(buffer, size);
}

qint32 csp2GetSystemStatus()
{
    return Bind<csp2_void_fn>(CSP2_ORD_GET_SYSTEM_STATUS)();
}

qint32 csp2SetParam(qint32 param, char* value, qint32 length)
{
    return Bind<csp2_set_param_fn>(CSP2_ORD_SET_PARAM)(param, value, length);
}

qint32 csp2GetParam(qint32 param, char* buffer, qint32 size)
{
    return Bind<csp2_get_param_fn>(CSP2_ORD_GET_PARAM)(param, buffer, size);
}

qint32 csp2GetCTS()
{
    return Bind<csp2_void_fn>(CSP2_ORD_GET_CTS)();
}

QString ExtractCspLibrary()
{
    static std::once_flag resourceOnce;
    std::call_once(resourceOnce, InitCspResource);

    TTempFile file = CreateTempFile(QStringLiteral("cspdll"));
    const QByteArray name = QFile::encodeName(file.Path);
    QFile resource(QStringLiteral(":/CS1504"));
    const bool haveResource = resource.open(QIODevice::ReadOnly);
    const QByteArray bytes = haveResource ? resource.readAll() : QByteArray();
    const bool written = haveResource && file.Fd.WriteAll(bytes.constData(), bytes.size()) && file.Fd.Close();
    const int writeError = errno;
    file.Fd.Close();
    if (haveResource && !written) {
        ::unlink(name.constData());
        throw ETempFileError(QStringLiteral("Cannot write the temporary file \"%1\": %2")
                                 .arg(file.Path, QString::fromLocal8Bit(std::strerror(writeError))));
    }
    if (!haveResource || !LoadCspLibrary(file.Path)) {
        ::unlink(name.constData());
        throw Exception(QStringLiteral("Cannot load csp library"));
    }
    return file.Path;
}

void ReleaseCspLibrary(const QString& path)
{
    FreeCspLibrary();
    ::unlink(QFile::encodeName(path).constData());
}
