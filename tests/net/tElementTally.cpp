// The element tally: counts by path, whatever the pieces the bytes arrive in.
#include "net/uElementTally.h"
#include <QMap>
#include <gtest/gtest.h>

namespace {

const QByteArray Document = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                            "<archive version=\"1.0\">\r\n"
                            "  <!-- a comment <order> -->\r\n"
                            "  <entries>\r\n"
                            "    <order name=\"a > b/\" customer='1'>\r\n"
                            "      <orderset key=\"1\" quantity=\"2\" />\r\n"
                            "      <orderset key=\"2/\" quantity=\"\"/>\r\n"
                            "      <vendor>M&amp;H &lt;x&gt;</vendor>\r\n"
                            "    </order>\r\n"
                            "    <order name=\"c\"><orderset\tkey=\"3\"></orderset></order>\r\n"
                            "  </entries>\r\n"
                            "</archive>\r\n";

const QMap<QByteArray, qint64> Expected = {
    {"archive", 1},
    {"archive/entries", 1},
    {"archive/entries/order", 2},
    {"archive/entries/order/orderset", 3},
    {"archive/entries/order/vendor", 1},
};

QMap<QByteArray, qint64> Fed(qsizetype piece)
{
    TElementTally tally;
    for (qsizetype at = 0; at < Document.size(); at += piece)
        tally.Feed(QByteArrayView(Document.constData() + at, qMin(piece, Document.size() - at)));
    QMap<QByteArray, qint64> counts;
    for (auto it = tally.Counts().begin(); it != tally.Counts().end(); ++it)
        counts.insert(it.key(), it.value());
    return counts;
}

} // namespace

TEST(ElementTally, CountsEveryElementByItsPathInPiecesOfAnySize)
{
    for (const qsizetype piece : {Document.size(), qsizetype(1), qsizetype(2), qsizetype(7)})
        EXPECT_EQ(Fed(piece), Expected) << "pieces of " << piece << " bytes";
}

TEST(ElementTally, ClearStartsAfresh)
{
    TElementTally tally;
    tally.Feed("<a><b");
    tally.Clear();
    tally.Feed("<c><b/></c>");
    EXPECT_EQ(tally.Count("a"), 0);
    EXPECT_EQ(tally.Count("c/b"), 1);
    EXPECT_EQ(tally.Counts().size(), 2);
}
