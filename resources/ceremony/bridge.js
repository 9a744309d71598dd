// Gives the ceremony page `window.webkit.messageHandlers.ceremony.postMessage`. Each message goes to the host as
// one line of the page's console, which the host takes only from this script: no channel to set up and no answers
// to come back, so nothing of a page waits, and nothing of one page reaches another that shares its renderer.
(function () {
    "use strict";
    var prefix = "forvale-ceremony:";
    // Held now, before the page's own scripts run.
    var info = console.info.bind(console);
    var stringify = JSON.stringify;
    window.webkit = window.webkit || {};
    window.webkit.messageHandlers = window.webkit.messageHandlers || {};
    window.webkit.messageHandlers.ceremony = Object.freeze({
        postMessage: function (body) {
            var text;
            try {
                text = stringify(body);
            } catch (e) {
                return;
            }
            if (typeof text === "string") {
                info(prefix + text);
            }
        }
    });
})();
