// Gives the ceremony page `window.webkit.messageHandlers.ceremony.postMessage` and carries each message over the
// web channel to the application. Messages posted before the channel is up wait in order.
(function () {
    "use strict";
    var waiting = [];
    var target = null;
    window.webkit = window.webkit || {};
    window.webkit.messageHandlers = window.webkit.messageHandlers || {};
    window.webkit.messageHandlers.ceremony = {
        postMessage: function (body) {
            if (target) {
                target.postMessage(body);
            } else {
                waiting.push(body);
            }
        }
    };
    function connect() {
        if (typeof qt === "undefined" || !qt.webChannelTransport || typeof QWebChannel === "undefined") {
            setTimeout(connect, 5);
            return;
        }
        new QWebChannel(qt.webChannelTransport, function (channel) {
            target = channel.objects.ceremony;
            waiting.splice(0).forEach(function (body) { target.postMessage(body); });
        });
    }
    connect();
})();
