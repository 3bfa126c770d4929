// The fonts the host chooses for its controls.
#pragma once

#include <QFont>

// The font of a fixed-pitch memo: the style's fixed font when its characters
// advance evenly, else the first installed family of a short list of fixed
// faces that does (a fontconfig "monospace" may be a face that Qt does not
// take for fixed, or a proportional one).
QFont FixedPitchFont();
