#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/types.h>

// A customer folder in a temporary tree with the paths of its German order
// archive and that archive's unpack folder.
class ArchiveFixture : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Customer() const { return Dir.path() + QStringLiteral("/CID/4711"); }
    QString Archive() const { return Customer() + QStringLiteral("/de_orders.hs2"); }
    QString Unpack() const { return Customer() + QStringLiteral("/de_orders._un"); }

    void SetUp() override;

    // Everything below the temporary folder, for "nothing else was written".
    QStringList Tree() const;
};

// The permission bits of a file.
mode_t ModeOf(const QString& path);
