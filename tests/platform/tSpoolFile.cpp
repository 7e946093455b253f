#include "platform/uSpoolFile.h"
#include "platform/uTempFile.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadBack(TSpoolFile& spool, qint64 from, qint64 to)
{
    QByteArray got;
    spool.Read(from, to, [&](QByteArrayView piece) {
        EXPECT_GT(piece.size(), 0);
        EXPECT_LE(piece.size(), TSpoolFile::PieceSize);
        got.append(piece);
    });
    return got;
}

} // namespace

TEST(SpoolFile, GivesBackAnyStretchOfWhatWasPutAsideAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TScopedEnv env("TMPDIR", dir.path().toLocal8Bit());
    TSpoolFile spool(QStringLiteral("nvspool"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Pieces below, at and above the buffer's size, so that some lie in the
    // file, some in the buffer and one straddles both.
    QByteArray all;
    for (const qsizetype size : {qsizetype(1), TSpoolFile::PieceSize - 1, TSpoolFile::PieceSize, qsizetype(7),
                                 3 * TSpoolFile::PieceSize + 5, qsizetype(100)}) {
        QByteArray piece(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            piece[i] = char('a' + (all.size() + i) % 23);
        spool.Append(piece);
        all += piece;
        EXPECT_EQ(spool.Size(), all.size());
    }
    const struct {
        qint64 From, To;
    } stretches[] = {{0, all.size()},
                     {0, 0},
                     {5, 6},
                     {TSpoolFile::PieceSize - 3, 2 * TSpoolFile::PieceSize + 11},
                     {all.size() - 50, all.size()}};
    for (const auto& s : stretches)
        EXPECT_EQ(ReadBack(spool, s.From, s.To), all.mid(s.From, s.To - s.From)) << s.From << ".." << s.To;

    // Appending goes on after a read.
    spool.Append("tail");
    EXPECT_EQ(ReadBack(spool, all.size(), spool.Size()), QByteArray("tail"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(SpoolFile, AFolderThatTakesNoFileIsAnError)
{
    TScopedEnv env("TMPDIR", QByteArray("/nonexistent/nv-spool"));
    EXPECT_THROW(TSpoolFile(QStringLiteral("nvspool")), ETempFileError);
}
