// The pictures as the program loads them from its resources.
#include "resources/uArtwork.h"
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <gtest/gtest.h>

namespace {

struct ArtworkTest : ::testing::Test {
    void SetUp() override { InitArtwork(); }
};

} // namespace

TEST_F(ArtworkTest, PicturesHaveTheirDesignSizesAndTwinsOfDoubleSize)
{
    struct TCase {
        const char* Name;
        QSize Size;
    };
    const TCase cases[] = {{"IMG_SPLASH", {289, 117}}, {"IMG_LOCK", {48, 48}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage one(QStringLiteral(":/%1").arg(QLatin1String(c.Name)));
        const QImage two(QStringLiteral(":/%1@2x").arg(QLatin1String(c.Name)));
        EXPECT_EQ(one.size(), c.Size);
        EXPECT_EQ(two.size(), c.Size * 2);
        // Sharper from the twin when more pixels are wanted.
        const QPixmap scaled = ArtworkPicture(QLatin1String(c.Name), c.Size, 2.0);
        EXPECT_EQ(scaled.size(), c.Size * 2);
        EXPECT_EQ(scaled.devicePixelRatio(), 2.0);
    }
    // The lock stands on a transparent ground.
    EXPECT_EQ(QImage(QStringLiteral(":/IMG_LOCK")).pixelColor(0, 47).alpha(), 0);
    EXPECT_TRUE(ArtworkPicture(QStringLiteral("NO_SUCH_PICTURE"), {10, 10}, 1.0).isNull());
}

TEST_F(ArtworkTest, IconAtEveryUsualSize)
{
    const QIcon icon = ApplicationIcon();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(QImage(QStringLiteral(":/icons/nivora-migration-%1.png").arg(size)).size(), QSize(size, size));
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    }
}

TEST_F(ArtworkTest, AnimationsLoopThroughTwelveFrames)
{
    struct TCase {
        const char* Name;
        QPoint Drawn; // a pixel the first frame covers
    };
    for (const TCase& c : {TCase{"NV_SCAN", {16, 16}}, TCase{"NV_SYNCH", {26, 16}}}) {
        SCOPED_TRACE(c.Name);
        const QString path = QStringLiteral(":/%1").arg(QLatin1String(c.Name));
        QMovie movie(path);
        ASSERT_TRUE(movie.isValid());
        EXPECT_EQ(movie.frameCount(), 12);
        QImageReader reader(path);
        EXPECT_EQ(reader.loopCount(), -1); // for ever
        QList<QImage> frames;
        for (int i = 0; i < 12; ++i) {
            const QImage frame = reader.read();
            ASSERT_FALSE(frame.isNull()) << i << " " << reader.errorString().toStdString();
            EXPECT_EQ(frame.size(), QSize(32, 32));
            EXPECT_GT(reader.nextImageDelay(), 0);
            frames << frame.convertToFormat(QImage::Format_ARGB32);
        }
        EXPECT_EQ(frames[0].pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(frames[0].pixelColor(c.Drawn).alpha(), 255);
        EXPECT_NE(frames[0], frames[3]);
        EXPECT_NE(frames[3], frames[6]);
    }
    // The scanner's red line sweeps down the label: at the top first, lower later.
    QImageReader scan(QStringLiteral(":/NV_SCAN"));
    const QImage first = scan.read().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(first.pixelColor(16, 9).red(), 200);
    EXPECT_LT(first.pixelColor(16, 9).green(), 120);
}
