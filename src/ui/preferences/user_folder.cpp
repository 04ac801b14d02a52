#include "ui/preferences/user_folder.h"

namespace {

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

}  // namespace

QString CutAtMakerComponent(const QString& chosen, const QString& maker) {
  if (maker.isEmpty()) return chosen;
  // Components from the last one back; empty ones (doubled or trailing
  // separators) never match.
  int end = chosen.size();
  for (;;) {
    int begin = end;
    while (begin > 0 && !IsSeparator(chosen.at(begin - 1))) --begin;
    if (end - begin == maker.size() &&
        QStringRef(&chosen, begin, end - begin).compare(maker, Qt::CaseInsensitive) == 0)
      return chosen.left(begin);
    if (begin == 0) break;
    end = begin - 1;
  }
  return chosen;
}
