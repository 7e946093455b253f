#include "uTools.h"
#include <gtest/gtest.h>

TEST(XmlEscape, ReplacesTheFourCharactersAndKeepsTheApostrophe)
{
    EXPECT_EQ(XmlEscape(QStringLiteral("a&b<c>d\"e'f")), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e'f"));
    EXPECT_EQ(XmlEscape(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
    EXPECT_EQ(XmlEscape(QString()), QString());
}
