#pragma once
#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// The forms' geometry is drawn in pixels for an 8-point Tahoma at 96 dpi. Linux
// fonts are wider and taller, so a form is scaled to its own font as the design's
// toolkit scales a form to its font: x and widths by the average character width,
// y and heights by the text height, never below the design size.
class TFormScale {
public:
    // Metrics of the design font: 8-point Tahoma at 96 dpi.
    static constexpr double DesignCharWidth = 6.0;
    static constexpr double DesignTextHeight = 13.0;

    explicit TFormScale(const QFont& font);

    int X(int designPixels) const;
    int Y(int designPixels) const;
    QRect Rect(const QRect& design) const;
    QSize Size(const QSize& design) const;

private:
    double FFactorX = 1.0;
    double FFactorY = 1.0;
};

// The scale for the form's font.
TFormScale FormScaleFor(const QWidget* form);

// Scales the form's size (kept fixed when it was fixed), the geometry of every
// child placed by hand (not managed by a layout), and in layouts the controls'
// least and largest sizes (not a fixed square: an icon keeps its pixels), the margins, gaps and fixed spacers. Labels
// with the dynamic property autoSize=true then take the size of their text, like the design's labels. Scales each form
// once; a second call does nothing. A form of fixed size then gets the room its layout needs (FitFormToLayout).
void ScaleFormToFont(QWidget* form);

// Gives a form with a layout at least the room its layout needs at its width (a
// longer text, a larger font), never less than its scaled design size; a form of
// fixed size stays fixed. Call it again after a text of the form changed.
void FitFormToLayout(QWidget* form);
