// Player page, page world, document end: the player element's option
// interface (getOption, setOption) is the page's own and is reachable from
// this world only. The caption script, in the app's world, asks for it by a
// DOM event; this answers by marking the player element. Nothing of the
// learner passes here: "setup" chooses the first caption track and reloads
// it, "restore" chooses that track again.
(function () {
    var eventName = __QM_OPTIONS_EVENT__;
    var mark = 'data-qm-track-set';
    var tracks = null;
    document.addEventListener(eventName, function (event) {
        var player = document.querySelector('#movie_player');
        if (!player || typeof player.setOption !== 'function') {
            return;
        }
        try {
            if (event.detail === 'setup') {
                var list = player.getOption('captions', 'tracklist');
                if (list && list.length > 0) {
                    tracks = list;
                    player.setOption('captions', 'track', list[0]);
                    player.setOption('captions', 'reload', true);
                    player.setAttribute(mark, '1');
                }
            } else if (event.detail === 'restore' && tracks) {
                player.setOption('captions', 'track', tracks[0]);
            }
        } catch (e) {
        }
    }, true);
})();
