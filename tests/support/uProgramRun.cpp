#include "tests/support/uProgramRun.h"
#include "platform/uAppInstances.h"
#include "tests/support/uTestSupport.h"
#include <gtest/gtest.h>

QString BinaryDir()
{
    return qEnvironmentVariable("NV_TEST_BINARY_DIR");
}

TRunResult FinishProcess(QProcess& process, int timeoutMs)
{
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << process.program().toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

std::unique_ptr<QProcess> StartInstanceHolder(const QString& folder, const QProcessEnvironment& env)
{
    auto holder = std::make_unique<QProcess>();
    holder->setProcessEnvironment(env);
    holder->start(BinaryDir() + QStringLiteral("/tests/support/nv_instance_holder"), {folder});
    EXPECT_TRUE(holder->waitForStarted(10000));
    while (!holder->canReadLine() && holder->waitForReadyRead(20000)) {}
    EXPECT_EQ(holder->readLine().trimmed(), QByteArray("ready"));
    return holder;
}

std::unique_ptr<QProcess> StartOfflineApplication(const QProcessEnvironment& env)
{
    // The folder as the program under test will compute it.
    const TScopedEnv runtime("XDG_RUNTIME_DIR", env.value(QStringLiteral("XDG_RUNTIME_DIR")).toUtf8());
    return StartInstanceHolder(TAppInstances::InstancesFolder(QString::fromLatin1(OfflineApplicationId)), env);
}
