// Player page, document creation: our style sheet. The root element does
// not exist yet, so wait for it.
(function () {
    var css = __QM_STYLE__;
    function attach() {
        var root = document.documentElement;
        if (!root) {
            return false;
        }
        window._qmS = document.createElement('style');
        window._qmS.textContent = css;
        root.appendChild(window._qmS);
        return true;
    }
    if (!attach()) {
        var observer = new MutationObserver(function () {
            if (attach()) {
                observer.disconnect();
            }
        });
        observer.observe(document, {childList: true});
    }
})();
