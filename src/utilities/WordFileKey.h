#pragma once

#include <QString>

#include <optional>

// The file name (without extension) under which per-word files are kept: the
// word lower-cased, each space made "_", then every character dropped that is
// not a Unicode letter, number or "_". So "Ice cream" is "ice_cream",
// "don't" is "dont", and no word can reach outside its folder.
QString wordFileKey(const QString& word);

// Whether a per-word file answers `word`. The key drops characters, so words
// meet in one file ("we'll" and "well", "re-sign" and "resign"): a file that
// names the word it was written for answers that word only (letter case
// aside); an older file that names none answers only a word its key keeps
// whole, the only word sure to be its own.
bool wordFileAnswers(const QString& word, const std::optional<QString>& writtenFor);
