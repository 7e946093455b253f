// nivora-make-sample: writes a sample installation of the offline application
// for the demo, the tests and benchmarks.
#include "tools/sample/uSampleOptions.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TSampleCommand command;
    try {
        command = ParseSampleCommand(app.arguments().mid(1));
    } catch (const ESampleUsage& e) {
        std::fprintf(stderr, "nivora-make-sample: %s\nmore with: nivora-make-sample --help\n", e.what());
        return 2;
    }
    if (command.Help) {
        std::fputs(SampleUsage().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    try {
        const TSampleOptions& o = command.Options;
        const TSampleResult result = MakeSampleInstallation(o);
        std::fprintf(
            stderr, "nivora-make-sample: %d customers, %d orders each, %d vendors with %d products each in %s\n",
            o.Size.Customers, o.Size.Orders, o.Size.Vendors, o.Size.Products, result.AppData.toLocal8Bit().constData());
        // stdout holds only the variables, for scripts.
        std::printf("APPDATA=%s\nNIVORA_REGISTRY=%s\n", result.AppData.toLocal8Bit().constData(),
                    result.Registry.toLocal8Bit().constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nivora-make-sample: %s\n", e.what());
        return 1;
    }
}
