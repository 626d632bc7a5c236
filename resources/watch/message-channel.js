// The app's own script world, document creation: the web channel's end in the
// page. Page scripts cannot see this world, so none can take the channel's
// handshake or its object; they reach it only through the DOM event that the
// page world's handlers dispatch, and only names of the view with a JSON body
// get through. The app's scripts of this world post through this world's own
// window.webkit.messageHandlers. Pages of other hosts never open the channel.
(function () {
    var site = __QM_SITE__;
    var protocol = location.protocol;
    var host = location.hostname.toLowerCase();
    var onSite = (protocol === 'http:' || protocol === 'https:') && (site.hosts.indexOf(host) >= 0
        || site.domains.some(function (domain) {
            return host === domain || host.slice(-(domain.length + 1)) === '.' + domain;
        }));
    if (!onSite || typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') {
        return;
    }
    var allowed = Object.create(null);
    __QM_NAMES__.forEach(function (name) {
        allowed[name] = true;
    });
    var bridge = null;
    var queue = [];
    // The page's own moves of this frame, told to the app as they start: the
    // engine does not say which frame set a navigation off, and a frame of
    // another host may move this one (WatchOwnNavigations). Told at once, on
    // the connection the navigation itself then takes, so the app has it first;
    // one made before the channel is up is not told, and counts as no one's.
    var navigations = null;
    if (typeof navigation !== 'undefined' && navigation && navigation.addEventListener) {
        navigation.addEventListener('navigate', function (event) {
            if (!event.isTrusted || !navigations || !event.destination) {
                return;
            }
            try {
                navigations.asked(String(event.destination.url));
            } catch (e) {
            }
        });
    }

    // A page posting as fast as it can must not flood the channel: of each
    // name, the first post after a quiet frame goes at once and later ones
    // in the frame wait, each replacing the one before; the newest goes when
    // the frame is over.
    var frameMs = 16;
    var lastSent = Object.create(null);
    var waiting = Object.create(null);
    var waitingOrder = [];
    var flushTimer = null;
    var now = performance.now.bind(performance);
    var later = setTimeout;

    function offer(name, body) {
        var at = now();
        if (!(name in waiting) && (!(name in lastSent) || at - lastSent[name] >= frameMs)) {
            lastSent[name] = at;
            send(name, body);
            return;
        }
        if (!(name in waiting)) {
            waitingOrder.push(name);
        }
        waiting[name] = body;
        if (flushTimer === null) {
            flushTimer = later(flush, frameMs);
        }
    }

    function flush() {
        flushTimer = null;
        var at = now();
        var names = waitingOrder;
        waitingOrder = [];
        names.forEach(function (name) {
            if (at - lastSent[name] >= frameMs) {
                var body = waiting[name];
                delete waiting[name];
                lastSent[name] = at;
                send(name, body);
            } else {
                waitingOrder.push(name);
            }
        });
        if (waitingOrder.length > 0) {
            flushTimer = later(flush, frameMs);
        }
    }

    function send(name, body) {
        if (bridge) {
            bridge.post(name, body);
        } else {
            // Posts made while the page parses wait for the channel, in order.
            queue.push([name, body]);
        }
    }

    window.addEventListener(__QM_EVENT__, function (event) {
        if (typeof event.detail !== 'string') {
            return;
        }
        var message;
        try {
            message = JSON.parse(event.detail);
        } catch (e) {
            return;
        }
        if (!Array.isArray(message) || message.length !== 2 || typeof message[0] !== 'string'
            || allowed[message[0]] !== true) {
            return;
        }
        offer(message[0], message[1]);
    }, true);

    // The app's own scripts in this world post directly: what they post
    // (words the user clicked) never passes through the page's DOM, where
    // the page's scripts could listen for it. Same names, same coalescing.
    var handlers = Object.create(null);
    Object.keys(allowed).forEach(function (name) {
        handlers[name] = Object.freeze({
            postMessage: function (body) {
                offer(name, body === undefined ? null : body);
            }
        });
    });
    Object.defineProperty(window, 'webkit', {
        value: Object.freeze({messageHandlers: Object.freeze(handlers)}),
        writable: false,
        configurable: false
    });

    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.qmBridge;
        navigations = channel.objects.qmNavigations || null;
        var pending = queue;
        queue = [];
        pending.forEach(function (item) {
            bridge.post(item[0], item[1]);
        });
    });
})();
