// Player page, document end (after the word-level preamble): clickable,
// tinted caption words; the captions and full-screen buttons; readiness,
// time and error reports; one proposed word per caption line.
//
// Runs in the app's own script world with the preamble, so the learner's
// words and level stay out of the page's reach. So do the words shown: each
// caption line is drawn from a closed shadow root the script attaches to
// the site's own line element, whose nodes stay as the site wrote them. A
// page writing probe words into its caption box reads back no wrapping and
// no tint (no node, style or mutation of ours), so it learns neither the
// level nor the journal's words. The player's option
// interface belongs to the page's world: player-options.js calls it there
// when asked by a DOM event, and marks the player when a track was set.
(function () {
    // Pages away from the video site get no bridge: nothing to report to.
    if (window._qmCaptionScript || !window.webkit || !window.webkit.messageHandlers
        || !window.webkit.messageHandlers.wordClicked) {
        return;
    }
    window._qmCaptionScript = true;

    function post(name, body) {
        window.webkit.messageHandlers[name].postMessage(body);
    }
    function elementOf(node) {
        return node && node.nodeType === 1 ? node : (node ? node.parentElement : null);
    }
    function inside(node, selector) {
        var element = elementOf(node);
        return !!(element && element.closest && element.closest(selector));
    }
    function clean(word) {
        if (typeof qmCleanWord === 'function') {
            return qmCleanWord(word);
        }
        return (word ? String(word) : '').replace(/[\u2018\u2019]/g, "'").replace(/[^\p{L}'\-]/gu, '').toLowerCase();
    }
    // The app's rule for caption text (CaptionText::cleaned): tabs and line
    // breaks become blanks; controls, format characters (zero-width, bidi
    // marks and overrides) and unpaired surrogates go; a longer word than
    // the app shows whole is cut with a mark.
    var maxWordLength = __QM_MAX_WORD__;
    function cleanCaption(text) {
        return String(text)
            .replace(/[\t\n\v\f\r\u0085\u2028\u2029]/g, ' ')
            .replace(/[\p{Cc}\p{Cf}\p{Cs}]/gu, '')
            .replace(/\S+/gu, function (word) {
                var letters = Array.from(word);
                return letters.length > maxWordLength
                    ? letters.slice(0, maxWordLength - 1).join('') + '\u2026' : word;
            });
    }
    function worthLearning(word) {
        return typeof qmShouldHighlight === 'function' && qmShouldHighlight(word);
    }
    function highlight(span) {
        if (typeof qmApplyDefaultHighlight === 'function') {
            qmApplyDefaultHighlight(span);
        }
    }
    function plain(span) {
        span.style.background = 'transparent';
        span.style.textShadow = 'none';
    }
    // The site's line elements the script draws, each with its closed
    // root and the text drawn there; only this world holds the roots.
    var drawn = new WeakMap();
    function drawnLine(node) {
        var element = elementOf(node);
        return element ? drawn.get(element) : undefined;
    }
    // A click or press on a drawn word reaches listeners outside the root
    // as one on the line element itself, which takes no pointer of its own.
    function onWord(event) {
        return drawnLine(event.target) !== undefined;
    }
    // The words drawn now, in page order.
    window.qmCaptionWordSpans = function () {
        var spans = [];
        var segments = document.querySelectorAll('.ytp-caption-segment');
        for (var i = 0; i < segments.length; i++) {
            var line = drawn.get(segments[i]);
            if (line) {
                spans = spans.concat(Array.from(line.root.querySelectorAll('span')));
            }
        }
        return spans;
    };

    function centreOf(span) {
        var box = span.getBoundingClientRect();
        var width = window.innerWidth || 1;
        var height = window.innerHeight || 1;
        return {nx: (box.left + box.width / 2) / width, ny: (box.top + box.height / 2) / height};
    }

    // Input listeners first, so a failure further down cannot break them.
    document.addEventListener('click', function (event) {
        if (inside(event.target, '.ytp-fullscreen-button')) {
            event.preventDefault();
            event.stopImmediatePropagation();
            try {
                post('toggleNativeFullScreen', {});
            } catch (e) {
            }
        }
    }, true);

    window._qmCCInitSetup = false;
    document.addEventListener('click', function (event) {
        var element = elementOf(event.target);
        var button = element && element.closest ? element.closest('.ytp-subtitles-button') : null;
        if (!button) {
            return;
        }
        if (window._qmCCInitSetup === true) {
            window._qmCCInitSetup = false;
            return;
        }
        var container = document.querySelector('.ytp-caption-window-container');
        if (!container) {
            return;
        }
        event.preventDefault();
        event.stopImmediatePropagation();
        // Hidden, not switched off: the track stays loaded and words keep being wrapped.
        if (container.getAttribute('data-qm-hidden') === '1') {
            container.removeAttribute('data-qm-hidden');
            container.style.opacity = '';
            container.style.pointerEvents = '';
            button.setAttribute('aria-pressed', 'true');
        } else {
            container.setAttribute('data-qm-hidden', '1');
            container.style.opacity = '0';
            container.style.pointerEvents = 'none';
            button.setAttribute('aria-pressed', 'false');
        }
    }, true);

    document.addEventListener('keydown', function (event) {
        if (event.key !== 'c' || event.metaKey || event.ctrlKey || event.altKey) {
            return;
        }
        var active = document.activeElement;
        if (active && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA' || active.isContentEditable)) {
            return;
        }
        event.preventDefault();
        event.stopImmediatePropagation();
        var button = document.querySelector('.ytp-subtitles-button');
        if (button) {
            button.click();
        }
    }, true);

    document.addEventListener('dblclick', function (event) {
        var target = event.target;
        if (onWord(event)) {
            return;
        }
        var ignored = ['.ytp-caption-window-container', '.ytp-fullscreen-button', '.ytp-chrome-bottom',
                       '.ytp-chrome-top', '.ytp-gradient-bottom', '.ytp-gradient-top'];
        for (var i = 0; i < ignored.length; i++) {
            if (inside(target, ignored[i])) {
                return;
            }
        }
        if (!document.querySelector('video')
            || (!inside(target, '.html5-video-container') && !inside(target, '.html5-video-player'))) {
            return;
        }
        event.preventDefault();
        event.stopPropagation();
        try {
            post('toggleNativeFullScreen', {});
        } catch (e) {
        }
    }, true);

    document.addEventListener('click', function (event) {
        if (onWord(event) || inside(event.target, '.ytp-fullscreen-button')) {
            return;
        }
        try {
            post('videoAreaClicked', {});
        } catch (e) {
        }
    }, true);

    // Where the player's own control bar lies, top and bottom as fractions of
    // the viewport's height, so the app's subtitle bar can keep clear of it;
    // nothing while it is out of sight.
    function controlsBand() {
        var controls = document.querySelector('.ytp-chrome-bottom');
        if (!controls) {
            return null;
        }
        var box = controls.getBoundingClientRect();
        var height = window.innerHeight || 1;
        if (box.width <= 0 || box.height <= 0 || box.bottom <= 0 || box.top >= height) {
            return null;
        }
        return [Math.max(0, box.top) / height, Math.min(height, box.bottom) / height];
    }

    // Readiness, time and the site's error screen.
    var ticks = 0;
    var readiness = setInterval(function () {
        ticks++;
        var video = document.querySelector('video');
        if (video) {
            clearInterval(readiness);
            post('playerReady', {});
            setInterval(function () {
                var current = document.querySelector('video');
                if (current && typeof current.currentTime === 'number' && !isNaN(current.currentTime)) {
                    var report = {currentTime: current.currentTime};
                    var controls = controlsBand();
                    if (controls) {
                        report.controls = controls;
                    }
                    post('timeUpdate', report);
                }
            }, 250);
            video.addEventListener('playing', function () {
                setTimeout(function () {
                    var player = document.querySelector('#movie_player');
                    var playing = document.querySelector('video');
                    if (player && playing && !playing.paused) {
                        player.classList.add('ytp-autohide');
                        var inner = player.querySelector('.html5-video-player');
                        if (inner) {
                            inner.classList.add('ytp-autohide');
                        }
                    }
                }, 2500);
            }, {once: true});
        }
        var error = document.querySelector('.ytp-error');
        if (error && error.offsetParent !== null) {
            clearInterval(readiness);
            var detail = error.textContent || '';
            var match = /Error\s*(?:code\s*)?:?\s*(\d+)/i.exec(detail);
            post('playerError', {code: match ? parseInt(match[1], 10) : -1, detail: detail});
            return;
        }
        if (ticks >= 101) {
            clearInterval(readiness);
        }
    }, 200);

    window.pauseVideo = function () {
        var video = document.querySelector('video');
        if (video) {
            video.pause();
        }
    };
    window.playVideo = function () {
        var video = document.querySelector('video');
        if (video) {
            var started = video.play();
            if (started && started.catch) {
                started.catch(function () {});
            }
        }
    };

    function processCaption(container) {
        var segments = container.querySelectorAll('.ytp-caption-segment');
        for (var i = 0; i < segments.length; i++) {
            var segment = segments[i];
            var text = cleanCaption(segment.textContent || '').trim();
            var line = drawn.get(segment);
            if (!line) {
                if (!text) {
                    continue;
                }
                var root;
                try {
                    root = segment.attachShadow({mode: 'closed'});
                } catch (e) {
                    // An element that takes no root, or has one already: left as
                    // the site drew it, with no words to click.
                    continue;
                }
                line = {root: root, text: null};
                drawn.set(segment, line);
            }
            // The site's own changes come back through the observer; a line
            // drawn already stays as it is.
            if (line.text === text) {
                continue;
            }
            line.text = text;
            var words = text ? text.split(/\s+/) : [];
            while (line.root.firstChild) {
                line.root.removeChild(line.root.firstChild);
            }
            var proposal = null;
            var first = true;
            for (var w = 0; w < words.length; w++) {
                if (!words[w]) {
                    continue;
                }
                if (!first) {
                    line.root.appendChild(document.createTextNode(' '));
                }
                first = false;
                var span = makeWordSpan(words[w]);
                var cleaned = clean(words[w]);
                if (worthLearning(cleaned)) {
                    highlight(span);
                    if (proposal === null) {
                        proposal = cleaned;
                    }
                }
                line.root.appendChild(span);
            }
            if (proposal !== null) {
                propose(line.root, text + '|' + proposal);
            }
        }
    }

    function makeWordSpan(word) {
        var span = document.createElement('span');
        span.textContent = word;
        // The line element takes no pointer (the style sheet), and the words inherit that.
        span.style.pointerEvents = 'auto';
        span.style.cursor = 'pointer';
        span.style.borderRadius = '3px';
        span.style.padding = '1px 2px';
        span.style.margin = '0 -2px';
        span.style.transition = 'background 0.12s, color 0.12s, text-shadow 0.12s';
        span.addEventListener('pointerenter', function () {
            span.style.background = 'rgba(90,160,220,0.78)';
            span.style.textShadow = '0 0 12px rgba(90,160,220,0.85)';
        });
        span.addEventListener('pointerleave', function () {
            if (worthLearning(clean(span.textContent))) {
                highlight(span);
            } else {
                plain(span);
            }
        });
        span.addEventListener('click', function (event) {
            event.stopPropagation();
            event.preventDefault();
            var cleaned = clean(span.textContent);
            if (!cleaned) {
                return;
            }
            var video = document.querySelector('video');
            if (video) {
                video.pause();
            }
            var centre = centreOf(span);
            post('wordClicked', {word: cleaned, nx: centre.nx, ny: centre.ny});
        });
        return span;
    }

    function propose(root, key) {
        if (typeof window.QM_AUTO_POPUP_ALLOWED === 'undefined') {
            window.QM_AUTO_POPUP_ALLOWED = false;
        }
        if (window.QM_AUTO_POPUP_ALLOWED !== true || window._qmAutoPopupKey === key) {
            return;
        }
        window._qmAutoPopupKey = key;
        setTimeout(function () {
            if (window.QM_AUTO_POPUP_ALLOWED !== true) {
                return;
            }
            var spans = root.querySelectorAll('span');
            for (var i = 0; i < spans.length; i++) {
                var cleaned = clean(spans[i].textContent);
                if (worthLearning(cleaned)) {
                    var centre = centreOf(spans[i]);
                    try {
                        post('autoHighlightWord', {word: cleaned, nx: centre.nx, ny: centre.ny});
                    } catch (e) {
                    }
                    return;
                }
            }
        }, 0);
    }

    function setupCaptionObserver() {
        var waiting = setInterval(function () {
            var container = document.querySelector('.ytp-caption-window-container');
            if (!container) {
                return;
            }
            clearInterval(waiting);
            new MutationObserver(function () {
                processCaption(container);
            }).observe(container, {childList: true, subtree: true, characterData: true});
            processCaption(container);
        }, 500);
    }

    // Asks the page-world helper to use the player's option interface:
    // "setup" picks the first track (true when it did), "restore" picks it again.
    var optionsEvent = __QM_OPTIONS_EVENT__;
    var trackSetMark = 'data-qm-track-set';
    function playerOption(player, request) {
        player.removeAttribute(trackSetMark);
        document.dispatchEvent(new CustomEvent(optionsEvent, {detail: request}));
        var done = player.getAttribute(trackSetMark) === '1';
        player.removeAttribute(trackSetMark);
        return done;
    }

    // Brings captions back after the site's own shortcut or anything else switched them off.
    function startCCWatchdog(player) {
        setInterval(function () {
            try {
                var button = document.querySelector('.ytp-subtitles-button');
                if (!button) {
                    return;
                }
                var container = document.querySelector('.ytp-caption-window-container');
                var active = (container && container.querySelector('.ytp-caption-segment'))
                    || button.getAttribute('aria-pressed') === 'true';
                if (!active) {
                    playerOption(player, 'restore');
                    if (container && container.getAttribute('data-qm-hidden') === '1') {
                        container.style.opacity = '0';
                        container.style.pointerEvents = 'none';
                    }
                }
            } catch (e) {
            }
        }, 2000);
    }

    var attempts = 0;
    var setupCaptions = setInterval(function () {
        attempts++;
        var player = document.querySelector('#movie_player');
        if (!player) {
            return;
        }
        try {
            if (playerOption(player, 'setup')) {
                clearInterval(setupCaptions);
                setupCaptionObserver();
                startCCWatchdog(player);
                return;
            }
        } catch (e) {
        }
        var button = document.querySelector('.ytp-subtitles-button');
        if (button) {
            if (button.getAttribute('aria-pressed') !== 'true') {
                window._qmCCInitSetup = true;
                button.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true}));
            } else {
                clearInterval(setupCaptions);
                setupCaptionObserver();
                return;
            }
        }
        if (attempts > 30) {
            clearInterval(setupCaptions);
        }
    }, 1000);
})();
