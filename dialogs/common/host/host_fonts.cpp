#include "dialogs/common/host/host_fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace {

// Fixed pitch as a reader sees it: narrow, wide, punctuation and blank
// characters of one advance.
bool AdvancesEvenly(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(QLatin1Char('i'));
  for (char c : {'W', 'm', '.', ' '})
    if (metrics.horizontalAdvance(QLatin1Char(c)) != width) return false;
  return width > 0;
}

}  // namespace

QFont FixedPitchFont() {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (AdvancesEvenly(system)) return system;
  for (const char* family : {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "monospace"}) {
    const QString name = QString::fromLatin1(family);
    // "monospace" is fontconfig's generic name, no installed family.
    if (name != QLatin1String("monospace") && !QFontDatabase::hasFamily(name)) continue;
    QFont candidate = system;
    candidate.setFamilies({name});
    candidate.setStyleHint(QFont::Monospace);
    if (AdvancesEvenly(candidate)) return candidate;
  }
  return system;
}
