// The user-folder move of the preferences dialog: the folder the chooser's
// answer stands for, and the plan that copies the old product folder into
// the new one. Nothing here deletes anything in the old folder.
#pragma once

#include <QString>

// chosen cut before its last whole path component equal to maker (letter
// case ignored), keeping the separator before it: browsing into the maker's
// or the product's own folder names the folder that holds them. A component
// that only contains the maker name is not cut. Accepts "/" and "\".
QString CutAtMakerComponent(const QString& chosen, const QString& maker);
