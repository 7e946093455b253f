// Benchmark: cost of the templates and archive documents against their size.
// Both stream into the request body, so the time per article line should stay
// flat as the sources grow. The time is that of the whole run through the
// worker to a loopback server, the archive's unpacking and rebuilding included.
// Run by hand: nv_upload_jobs_bench
#include "migration/uJobArchive.h"
#include "migration/uJobTemplates.h"
#include "tests/migration/uTestInstallation.h"
#include "tests/support/uJobRun.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uZipTestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

namespace {

QByteArray OrderSets(int count)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<order custid=\"1\">\r\n";
    for (int i = 0; i < count; ++i)
        xml += "  <orderset key=\"K" + QByteArray::number(i) + "\" quantity=\"1\"><name>Artikel " +
               QByteArray::number(i) + "</name><lookupcode></lookupcode></orderset>\r\n";
    return xml + "</order>\r\n";
}

struct TMeasure {
    double NsPerLine = 0;
    qsizetype DocumentBytes = 0;
};

TMeasure Measure(const TRunContext& context, bool archive, int lines)
{
    TInstallation install;
    const QString customer = install.Customer(QStringLiteral("1"));
    QDir().mkpath(customer + QStringLiteral("/templates"));
    // Ten files, each a tenth of the lines.
    std::vector<TZipEntrySpec> entries;
    for (int f = 0; f < 10; ++f) {
        const QByteArray name = "order_" + QByteArray::number(f) + ".xml";
        if (archive)
            entries.push_back({name, OrderSets(lines / 10)});
        else
            WriteFileBytes(customer + QStringLiteral("/templates/t%1.nvtmpl").arg(f), OrderSets(lines / 10));
    }
    if (archive)
        WriteZip(customer + QStringLiteral("/de_orders.hs2"), entries);
    TCaptureServer capture("<ok/>");
    std::unique_ptr<TJobInternetData> job;
    if (archive)
        job = std::make_unique<TJobArchive>(context);
    else
        job = std::make_unique<TJobTemplates>(context);
    job->AddCustomer(QStringLiteral("1"));
    QElapsedTimer timer;
    timer.start();
    RunJob(std::move(job), capture.Url(), nullptr);
    const double elapsed = double(timer.nsecsElapsed());
    const QList<QByteArray> bodies = capture.Bodies();
    return {elapsed / lines, bodies.isEmpty() ? 0 : bodies.first().size()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const TTestRunContext run(TestConfiguration(QStringLiteral("migration/config.ini")));
    for (const bool archive : {false, true}) {
        std::printf("%s job\n", archive ? "archive" : "templates");
        for (const int lines : {2000, 8000, 32000, 128000}) {
            const TMeasure m = Measure(run, archive, lines);
            std::printf("  %7d lines: %8.0f ns per line, document %9lld bytes\n", lines, m.NsPerLine,
                        static_cast<long long>(m.DocumentBytes));
        }
    }
    return 0;
}
