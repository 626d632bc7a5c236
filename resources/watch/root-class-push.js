// Player page, the window changed mode: swap the root class; in full screen
// also zero the site's toolbar heights and the body's top spacing.
(function () {
    var name = __QM_CLASS__;
    var root = document.documentElement;
    root.classList.remove('qm-fullscreen', 'qm-normal');
    root.classList.add(name);
    if (name === 'qm-fullscreen') {
        root.style.setProperty('--app-toolbar-height', '0px');
        root.style.setProperty('--ytd-toolbar-height', '0px');
        root.style.setProperty('--ytd-masthead-height', '0px');
        try {
            if (document.body) {
                document.body.style.paddingTop = '0px';
                document.body.style.marginTop = '0px';
            }
        } catch (e) {
        }
    }
    window.scrollTo(0, 0);
})();
