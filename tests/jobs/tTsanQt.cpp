// Qt is not built with the race detector, so the locks inside it are invisible
// to it: accesses that Qt itself makes (its event queues) are not tracked.
// Our own code stays fully checked.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n";
}
