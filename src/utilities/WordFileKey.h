#pragma once

#include <QString>

// The file name (without extension) under which per-word files are kept: the
// word lower-cased, each space made "_", then every character dropped that is
// not a Unicode letter, number or "_". So "Ice cream" is "ice_cream",
// "don't" is "dont", and no word can reach outside its folder. A word that
// keeps nothing (only emoji or symbols) gets "~" and the SHA-256 of its
// lower-cased text in hex instead, so such words never share a file.
QString wordFileKey(const QString& word);
