#pragma once
#include <QString>

// A text about count things, "%n" standing for the count. German has its
// singular for 1 only, so the source holds both forms and the one for count is
// looked up, with count, in the user's language; a translation gives its own
// plural forms for each (French takes the singular for 0 and 1 too). Without a
// translation, as in batch mode, the German form is the one for count.
// Mark both texts with QT_TRANSLATE_N_NOOP(context, text).
QString CountedText(const char* context, const char* singular, const char* plural, int count);
