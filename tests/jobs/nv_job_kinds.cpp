// Lists the data kinds exactly as the program registers them at start-up: the
// real registrations, filtered by the process-wide configuration. One line per
// kind in FillList's order: order|module key|display name|job class|job name.
#include "uConfiguration.h"
#include "uDataJobKinds.h"
#include "uJobRegistration.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        RegisterDataJobKinds();
        QList<TJobKindItem> items;
        JobRepository().FillList(items);
        for (const TJobKindItem& item : items) {
            const std::unique_ptr<TJob> job = item.Registration->JobClass();
            const QString line = QStringLiteral("%1|%2|%3|%4|%5\n")
                                     .arg(item.Registration->Order)
                                     .arg(item.Registration->ModuleKey, item.DisplayName, job->ClassName(), job->Name());
            std::fputs(line.toUtf8().constData(), stdout);
        }
        FreeJobRepository();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
