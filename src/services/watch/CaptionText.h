#pragma once

#include <QString>

// Caption text as the Watch tab shows it, wherever a caption enters: a
// downloaded track's cues, cues the player page hands over, and the lines
// the page's injected script wraps into words. A caption comes from anyone
// who uploaded a video, so what it holds must not garble the line it is
// drawn in.
namespace CaptionText {
// Longest word shown whole, in characters (code points). Nearly every word of
// a dictionary fits; so many of the widest letters still leave room on the
// subtitle bar's row for the rest of the line at the default window size,
// where a run of thousands of letters would push it out of sight.
inline constexpr int maxWordLength = 28;
// What ends a word cut short.
inline constexpr char16_t cutMark = u'\u2026';

// Tabs and line breaks (the C0 ones, NEL, the line and paragraph separators)
// become a blank, so the words on either side stay apart. Other control
// characters, format characters (zero-width spaces and joiners, soft hyphens,
// bidirectional marks, embeddings, overrides and isolates, byte-order marks)
// and unpaired surrogate halves are dropped. A word (a run of characters
// other than white space, as lines are split) longer than maxWordLength is
// cut to maxWordLength - 1 characters and the cut mark. Nothing else changes: no trimming, no folding of blanks.
// Cleaning cleaned text changes nothing.
QString cleaned(const QString& text);

// The text of a track's text element with its character references read,
// each once: the five named ones (&amp; &lt; &gt; &quot; &apos;) and the
// numeric ones (&#NN; &#xHH;) of a character XML allows; anything else that
// starts with "&" stays as written. The site escapes apostrophes and double
// quotes a second time ("it&amp;#39;s"), so "&amp;#39;" and "&amp;quot;"
// read as the character; no other reference is read twice ("&amp;lt;" is
// "&lt;"). What comes out is plain text: a decoded "<b>" is two letters
// between angle brackets, never markup.
QString decodedReferences(const QString& text);
} // namespace CaptionText
