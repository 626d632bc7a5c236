// The app's own script world, document creation: the web channel's end in the
// page. Page scripts cannot see this world, so none can take the channel's
// handshake or its object; they reach it only through the DOM event that the
// page world's handlers dispatch, and only names of the view with a body of
// bounded length get through. The app's scripts of this world post through
// this world's own window.webkit.messageHandlers. Pages of other hosts never
// open the channel.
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
    // Each name's longest body, in characters of its JSON text: a longer one
    // is dropped unread, as the app would refuse it.
    var limits = __QM_LIMITS__;
    var allowed = Object.create(null);
    __QM_NAMES__.forEach(function (name) {
        allowed[name] = true;
    });
    // What the page's world may post: some names (the window's full screen)
    // only the app's own scripts here may, at the user's own click.
    var fromPage = Object.create(null);
    __QM_PAGE_NAMES__.forEach(function (name) {
        fromPage[name] = true;
    });
    var bridge = null;
    // The page's own moves of this frame, told to the app as they start: the
    // engine does not say which frame set a navigation off, and a frame of
    // another host may move this one (WatchOwnNavigations). Told at once, on
    // the connection the navigation itself then takes, so the app has it first;
    // one made before the channel is up is not told, and counts as no one's.
    // Only a move to another document is told: one inside this document (its
    // address rewritten, a fragment) never comes before the app. A move that
    // goes on reaches the engine in the same task, so the end of that task is
    // told too, on the same connection: what the app has not seen go by then
    // was dropped (cancelled, stopped, or kept in this document by the page)
    // and counts for nothing. The end is marked through a port of this world,
    // which the page can neither reach nor stop.
    var navigations = null;
    var taskEnd = new MessageChannel();
    taskEnd.port1.onmessage = function () {
        try {
            navigations.turnEnded();
        } catch (e) {
        }
    };
    if (typeof navigation !== 'undefined' && navigation && navigation.addEventListener) {
        navigation.addEventListener('navigate', function (event) {
            if (!event.isTrusted || !navigations || !event.destination || event.destination.sameDocument) {
                return;
            }
            try {
                navigations.asked(String(event.destination.url));
            } catch (e) {
            }
            taskEnd.port2.postMessage(null);
        });
    }

    // A page posting as fast as it can must flood neither the channel nor the
    // app: of each name one message at a time crosses, the next only once the
    // app has answered the last and a frame after it was sent; meanwhile each
    // post replaces the one waiting. Whatever the page posts, one message a
    // name waits here, and the app works on the newest when it falls behind.
    // Posts made while the page parses wait for the channel, in order.
    var frameMs = 16;
    var lastSent = Object.create(null);
    var crossing = Object.create(null);
    var waiting = Object.create(null);
    var waitingOrder = [];
    var flushTimer = null;
    var now = performance.now.bind(performance);
    var later = setTimeout;
    var cancel = clearTimeout;
    var stringify = JSON.stringify;

    function ready(name, at) {
        return bridge !== null && crossing[name] !== true && (!(name in lastSent) || at - lastSent[name] >= frameMs);
    }

    // body: the JSON text of the post's body.
    function offer(name, body) {
        if (body.length > limits[name]) {
            return;
        }
        var at = now();
        if (!(name in waiting) && ready(name, at)) {
            send(name, body, at);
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
        if (flushTimer !== null) {
            cancel(flushTimer);
            flushTimer = null;
        }
        var at = now();
        var names = waitingOrder;
        var frameLeft = false;
        waitingOrder = [];
        names.forEach(function (name) {
            if (ready(name, at)) {
                var body = waiting[name];
                delete waiting[name];
                send(name, body, at);
            } else {
                waitingOrder.push(name);
                // The app's answer or the channel flushes the others.
                frameLeft = frameLeft || (bridge !== null && crossing[name] !== true);
            }
        });
        if (frameLeft) {
            flushTimer = later(flush, frameMs);
        }
    }

    function send(name, body, at) {
        lastSent[name] = at;
        crossing[name] = true;
        bridge.postText(name, body, function () {
            crossing[name] = false;
            if (name in waiting) {
                flush();
            }
        });
    }

    // What the page world's handlers send: ["<name>",<body>] as JSON, for the
    // names the page's world may post. Only the name is read, from the head;
    // the body goes on as the text it is, so a large one is measured, never
    // parsed, here.
    var head = /^\["([A-Za-z]{1,64})",/;
    window.addEventListener(__QM_EVENT__, function (event) {
        var detail = event.detail;
        if (typeof detail !== 'string') {
            return;
        }
        var match = head.exec(detail);
        if (match === null || fromPage[match[1]] !== true || detail.charAt(detail.length - 1) !== ']') {
            return;
        }
        var name = match[1];
        if (detail.length - match[0].length - 1 > limits[name]) {
            return;
        }
        offer(name, detail.slice(match[0].length, -1));
    }, true);

    // The app's own scripts in this world post directly: what they post
    // (words the user clicked) never passes through the page's DOM, where
    // the page's scripts could listen for it. Same names, same coalescing.
    var handlers = Object.create(null);
    Object.keys(allowed).forEach(function (name) {
        handlers[name] = Object.freeze({
            postMessage: function (body) {
                var text = stringify(body === undefined ? null : body);
                if (typeof text === 'string') {
                    offer(name, text);
                }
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
        flush();
    });
})();
