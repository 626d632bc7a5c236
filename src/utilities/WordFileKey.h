#pragma once

#include <QString>

// The file name (without extension) under which per-word files are kept: the
// word lower-cased, each space made "_", then every character dropped that is
// not a Unicode letter, number or "_". So "Ice cream" is "ice_cream",
// "don't" is "dont", and no word can reach outside its folder.
QString wordFileKey(const QString& word);
