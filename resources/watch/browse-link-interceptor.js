// Browse page: a click on a link to a video is stopped and the video's ID is
// posted instead, so the app opens its own player.
(function () {
    var DOMAIN = __QM_DOMAIN__;
    var SHORT_HOST = __QM_SHORT_HOST__;
    // "/watch", and the same under the site address's own path.
    var WATCH_PATHS = __QM_WATCH_PATHS__;

    function elementOf(node) {
        return node && node.nodeType === 1 ? node : (node ? node.parentElement : null);
    }

    function findAnchorFromEvent(event) {
        var element = elementOf(event.target);
        var anchor = element && element.closest ? element.closest('a[href]') : null;
        if (anchor) {
            return anchor;
        }
        // Links inside shadow roots are only on the composed path.
        var path = event.composedPath ? event.composedPath() : [];
        for (var i = 0; i < path.length; i++) {
            var node = path[i];
            if (node && node.tagName === 'A' && node.href) {
                return node;
            }
        }
        return null;
    }

    function extractVideoId(href) {
        try {
            var url = new URL(href, window.location.href);
            var host = url.hostname.toLowerCase();
            if (SHORT_HOST && host.indexOf(SHORT_HOST) >= 0) {
                return url.pathname.replace(/^\//, '').split('/')[0] || null;
            }
            if (DOMAIN && host.indexOf(DOMAIN) >= 0 && WATCH_PATHS.indexOf(url.pathname) >= 0) {
                return url.searchParams.get('v') || null;
            }
        } catch (e) {
        }
        return null;
    }

    document.addEventListener('click', function (event) {
        var anchor = findAnchorFromEvent(event);
        if (!anchor) {
            return;
        }
        var href = anchor.getAttribute('href') || '';
        if (href.indexOf('/watch') < 0 && (!SHORT_HOST || href.indexOf(SHORT_HOST + '/') < 0)) {
            return;
        }
        var id = extractVideoId(href);
        if (!id) {
            return;
        }
        event.preventDefault();
        event.stopPropagation();
        try {
            window.webkit.messageHandlers.browseVideoSelected.postMessage({videoID: id});
        } catch (e) {
        }
    }, true);
})();
