// Player page, document creation: the root class for the window's mode,
// once the root element exists. Errors are ignored.
(function () {
    var name = __QM_CLASS__;
    function apply() {
        var root = document.documentElement;
        if (!root) {
            return false;
        }
        root.classList.remove('qm-fullscreen', 'qm-normal');
        root.classList.add(name);
        return true;
    }
    try {
        if (!apply()) {
            var observer = new MutationObserver(function () {
                try {
                    if (apply()) {
                        observer.disconnect();
                    }
                } catch (e) {
                }
            });
            observer.observe(document, {childList: true});
        }
    } catch (e) {
    }
})();
