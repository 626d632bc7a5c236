// Word levels in the player page. Runs after the globals QM_LEVEL,
// QM_CONTRACT_LEMMA, QM_USER_LEVEL, QM_INCLUDE_AT_OR_ABOVE, QM_KNOWN,
// QM_NO_STRIP_ENDINGS and QM_SUFFIX_RULES are set.

// Letters of any script, the apostrophe and the hyphen; typographic
// apostrophes count as the plain one, so "don’t" and "don't" are one word.
function qmCleanWord(w) {
    var text = w ? String(w) : '';
    return text.replace(/[\u2018\u2019]/g, "'").replace(/[^\p{L}'\-]/gu, '').toLowerCase();
}

function qmLemmaApprox(clean) {
    var hint = QM_CONTRACT_LEMMA && Object.prototype.hasOwnProperty.call(QM_CONTRACT_LEMMA, clean)
        ? QM_CONTRACT_LEMMA[clean] : '';
    return hint ? hint : clean;
}

function qmSuffixCandidates(word) {
    var w = String(word).toLowerCase();
    for (var i = 0; i < QM_NO_STRIP_ENDINGS.length; i++) {
        if (w.endsWith(QM_NO_STRIP_ENDINGS[i])) {
            return [];
        }
    }
    var out = [];
    for (var j = 0; j < QM_SUFFIX_RULES.length; j++) {
        var suffix = QM_SUFFIX_RULES[j][0];
        var replacement = QM_SUFFIX_RULES[j][1];
        var minStem = QM_SUFFIX_RULES[j][2];
        if (!w.endsWith(suffix)) {
            continue;
        }
        var stem = w.slice(0, w.length - suffix.length);
        if (Array.from(stem).length < minStem) {
            continue;
        }
        var candidate = stem + replacement;
        if (candidate !== w && out.indexOf(candidate) < 0) {
            out.push(candidate);
        }
    }
    return out;
}

function qmWordLevel(clean) {
    var lemma = qmLemmaApprox(clean);
    var keys = [lemma];
    if (clean !== lemma) {
        keys.push(clean);
    }
    keys = keys.concat(qmSuffixCandidates(lemma), qmSuffixCandidates(clean));
    var tried = {};
    for (var i = 0; i < keys.length; i++) {
        var key = keys[i];
        if (!key || Object.prototype.hasOwnProperty.call(tried, key)) {
            continue;
        }
        tried[key] = true;
        // Own members only: "constructor" is a word, not Object's function.
        if (!Object.prototype.hasOwnProperty.call(QM_LEVEL, key)) {
            continue;
        }
        var value = QM_LEVEL[key];
        if (value === undefined || value === null) {
            continue;
        }
        return typeof value === 'number' ? value : parseInt(value, 10);
    }
    return -1;
}

function qmKnownInJournal(clean) {
    return !!(window.QM_KNOWN && window.QM_KNOWN.has && window.QM_KNOWN.has(clean));
}

function qmShouldHighlight(clean) {
    if (Array.from(clean).length < 4) {
        return false;
    }
    if (qmKnownInJournal(clean)) {
        return false;
    }
    var level = qmWordLevel(clean);
    if (level < 0) {
        return false;
    }
    return window.QM_INCLUDE_AT_OR_ABOVE === true ? level >= window.QM_USER_LEVEL : level > window.QM_USER_LEVEL;
}

function qmApplyDefaultHighlight(span) {
    span.style.background = 'rgba(90,160,220,0.55)';
    span.style.textShadow = '0 0 8px rgba(90,160,220,0.6)';
    span.style.textDecoration = 'none';
}

function qmClearHoverHighlight(span) {
    span.style.background = 'transparent';
    span.style.textShadow = 'none';
}

window.qmRefreshCaptionHighlights = function () {
    // The caption script's own words, inside the lines' closed roots.
    var spans = typeof window.qmCaptionWordSpans === 'function' ? window.qmCaptionWordSpans() : [];
    for (var i = 0; i < spans.length; i++) {
        var span = spans[i];
        if (qmShouldHighlight(qmCleanWord(span.textContent))) {
            qmApplyDefaultHighlight(span);
        } else {
            qmClearHoverHighlight(span);
            span.style.textDecoration = 'none';
        }
    }
};
