/*
 * Draws an icon for each style the box has an entry for; a null box is ignored.
 */
#include "ui/preview/background_style_box.h"

#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QSettings>

#include "ui/preview/transparency_brush.h"

void FillBackgroundStyleImages(QComboBox* box) {
  if (!box) return;
  box->setIconSize(QSize(kBackgroundStyleIconSize, kBackgroundStyleIconSize));
  const QSettings settings;
  // Styles double as entry numbers, so a four-entry box skips 4.
  for (int style : {1, 2, 3, 4, 0})
    if (style < box->count())
      box->setItemIcon(style, QIcon(QPixmap::fromImage(BackgroundStyleIcon(settings, style))));
}
