#pragma once

#include <QString>

#include <optional>

// How a word is written as the name of its own file in a folder of per-word
// files. Every layout lower-cases the word, keeps a-z and 0-9 and writes a
// space or "_" as "_", so no word can reach outside its folder. What becomes
// of every other character is the layout's, fixed by the files already on
// disk:
enum class WordFileLayout
{
    // Pictures and AI insights: any other Unicode letter or number is kept as
    // it is, anything else dropped. "Ice cream" is "ice_cream", "don't"
    // "dont", "Café" "café". A name that would leave its file no room (90
    // CJK letters are 270 bytes) keeps its start and ends in "-" and a
    // SHA-256 digest of the whole, as long as the room allows.
    lettersKept,
    // The dictionary cache: any other ASCII character is "_" too, any other
    // character percent-encoded from its UTF-8 bytes, so "naïve" and "naöve"
    // keep files of their own; a name over 240 bytes keeps its start and
    // ends in "-" and a SHA-256 digest of the whole. "don't" is "don_t",
    // "Café" "caf%C3%A9".
    asciiEscaped,
    // The pronunciation cache: the characters of asciiEscaped, taken by UTF-16
    // unit as its files were named (a lone surrogate is "?" escaped, a high
    // one with the unit after it); a name over 200 bytes keeps its first 120,
    // even inside an escape, and ends in "-" and a SHA-256 digest of the
    // lower-cased word. It leaves 55 bytes for an ending, whatever
    // longestEnding says.
    asciiEscapedShort,
};

// The file name (without extension) under which the word's file is kept.
// longestEnding is the longest ending the caller puts after it (".json",
// "_attribution.json"): the whole name, as CacheFolder::writeFile writes it,
// stays within the file system's 255 bytes.
QString wordFileKey(const QString& word, WordFileLayout layout, QStringView longestEnding = u".json");

// Whether a per-word file of the lettersKept layout answers `word`. Its key
// drops characters, so words meet in one file ("we'll" and "well", "re-sign" and "resign"): a file that
// names the word it was written for answers that word only (letter case
// aside); an older file that names none answers only a word its key keeps
// whole, the only word sure to be its own.
bool wordFileAnswers(const QString& word, const std::optional<QString>& writtenFor);
