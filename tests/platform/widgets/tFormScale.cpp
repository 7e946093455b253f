#include "platform/widgets/uFormScale.h"
#include "tests/support/uWindowFit.h"
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct TDesignForm {
    QWidget Form;
    QLabel* Caption = new QLabel(QStringLiteral("Seriennummer:"), &Form);
    QPushButton* Send = new QPushButton(QStringLiteral("Daten übertragen"), &Form);

    TDesignForm()
    {
        Form.setFixedSize(305, 478);
        Caption->setObjectName(QStringLiteral("Label9"));
        Caption->move(8, 382);
        Caption->setProperty("autoSize", true);
        Send->setObjectName(QStringLiteral("btnSend"));
        Send->setGeometry(184, 445, 113, 25);
    }
};

} // namespace

TEST(FormScale, ScalesEveryPlacedControlByTheFontAndKeepsTheFormFixed)
{
    TDesignForm design;
    const TFormScale scale = FormScaleFor(&design.Form);
    // Never below the design size.
    ASSERT_GE(scale.X(1000), 1000);
    ASSERT_GE(scale.Y(1000), 1000);

    ScaleFormToFont(&design.Form);
    EXPECT_EQ(design.Form.minimumSize(), design.Form.maximumSize());
    EXPECT_EQ(design.Form.size(), QSize(scale.X(305), scale.Y(478)));
    EXPECT_EQ(design.Send->geometry(), QRect(scale.X(184), scale.Y(445), scale.X(113), scale.Y(25)));
    EXPECT_EQ(design.Caption->pos(), QPoint(scale.X(8), scale.Y(382)));
    EXPECT_EQ(design.Caption->size(), design.Caption->sizeHint());

    ScaleFormToFont(&design.Form);
    EXPECT_EQ(design.Send->geometry(), QRect(scale.X(184), scale.Y(445), scale.X(113), scale.Y(25)));
}

// A dialog of the design's fixed size in layouts: a word-wrapped text above a
// row that holds a button; the row is a layout inside the form's layout.
struct TLaidOutForm {
    QWidget Form;
    QLabel* Text = new QLabel(QStringLiteral("Kurz."), &Form);
    QPushButton* Ok = new QPushButton(QStringLiteral("OK"), &Form);

    TLaidOutForm()
    {
        Form.setFixedSize(200, 100);
        Text->setObjectName(QStringLiteral("labText"));
        Text->setWordWrap(true);
        Ok->setObjectName(QStringLiteral("btnOK"));
        Ok->setMinimumSize(75, 25);
        auto column = new QVBoxLayout(&Form);
        column->setContentsMargins(8, 8, 8, 8);
        column->addWidget(Text);
        auto row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(Ok);
        column->addLayout(row);
    }
};

TEST(FormScale, LaidOutFormKeepsItsDesignSizeGrowsForItsTextsAndScalesNestedControls)
{
    struct TCase {
        const char* Name;
        int Points;
        int Words; // of the text
    };
    const TCase cases[] = {
        {.Name = "design font, short text", .Points = 8, .Words = 1},
        {.Name = "large font, short text", .Points = 16, .Words = 1},
        {.Name = "design font, long text", .Points = 8, .Words = 60},
        {.Name = "large font, long text", .Points = 16, .Words = 60},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLaidOutForm design;
        QFont font = design.Form.font();
        font.setPointSize(c.Points);
        design.Form.setFont(font);
        design.Text->setText(QStringList(c.Words, QStringLiteral("Kennwort")).join(QLatin1Char(' ')));
        const TFormScale scale = FormScaleFor(&design.Form);
        ScaleFormToFont(&design.Form);

        // The button in the nested row keeps the design's least size at the font.
        EXPECT_EQ(design.Ok->minimumSize(), QSize(scale.X(75), scale.Y(25)));
        EXPECT_EQ(design.Form.minimumSize(), design.Form.maximumSize());
        EXPECT_GE(design.Form.width(), scale.X(200));
        EXPECT_GE(design.Form.height(), scale.Y(100));
        if (c.Words == 1) {
            EXPECT_EQ(design.Form.size(), QSize(scale.X(200), scale.Y(100)));
        }
        design.Form.show();
        EXPECT_EQ(TextsThatDoNotFit(&design.Form), QStringList());

        // A text set later: the form grows with it, and shrinks back to the design.
        design.Text->setText(QStringList(80, QStringLiteral("Benutzername")).join(QLatin1Char(' ')));
        FitFormToLayout(&design.Form);
        EXPECT_EQ(TextsThatDoNotFit(&design.Form), QStringList());
        design.Text->setText(QStringLiteral("Kurz."));
        FitFormToLayout(&design.Form);
        if (c.Words == 1) {
            EXPECT_EQ(design.Form.size(), QSize(scale.X(200), scale.Y(100)));
        }
    }
}

TEST(FormScale, ABiggerFontGivesBiggerFactors)
{
    QFont small;
    small.setPointSize(8);
    QFont big = small;
    big.setPointSize(16);
    EXPECT_GT(TFormScale(big).X(1000), TFormScale(small).X(1000));
    EXPECT_GT(TFormScale(big).Y(1000), TFormScale(small).Y(1000));
}

TEST(WindowFit, FindsTheTextsThatAreCutAndOnlyThose)
{
    TDesignForm design;
    design.Form.show();
    design.Caption->resize(10, 5);
    design.Send->resize(30, 25);
    EXPECT_EQ(TextsThatDoNotFit(&design.Form),
              QStringList({QStringLiteral("Label9: Seriennummer:"), QStringLiteral("btnSend: Daten übertragen")}));

    ScaleFormToFont(&design.Form);
    design.Caption->adjustSize();
    design.Send->resize(design.Send->sizeHint());
    EXPECT_EQ(TextsThatDoNotFit(&design.Form), QStringList());
}
