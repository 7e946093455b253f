#include "platform/widgets/uFormScale.h"
#include "tests/support/uWindowFit.h"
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
