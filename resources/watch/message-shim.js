// Gives the page window.webkit.messageHandlers.<name>.postMessage for the
// view's names over the web channel. Posts made before the channel is up
// (while the page parses) are queued and sent in order once it is.
(function () {
    var names = __QM_NAMES__;
    var queue = [];
    var bridge = null;
    var handlers = {};
    names.forEach(function (name) {
        handlers[name] = {
            postMessage: function (body) {
                var value = body === undefined ? null : body;
                if (bridge) {
                    bridge.post(name, value);
                } else {
                    queue.push([name, value]);
                }
            }
        };
    });
    window.webkit = window.webkit || {};
    window.webkit.messageHandlers = handlers;
    if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') {
        return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.qmBridge;
        var pending = queue;
        queue = [];
        pending.forEach(function (item) { bridge.post(item[0], item[1]); });
    });
})();
