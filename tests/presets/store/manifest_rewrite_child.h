// What the manifest rewriting child writes in turn.
#pragma once

#include "presets/store/catalogue_test_support.h"

inline const QString kRewriteLanguage = QStringLiteral("en-us");

// Of different sizes, so a torn file could not pass for either.
inline OrderedCatalogue RewriteCatalogueA() { return TaggedCatalogue(800, QStringLiteral("Alpha")); }
inline OrderedCatalogue RewriteCatalogueB() { return TaggedCatalogue(1300, QStringLiteral("Beta")); }
