// The start ceremony: a field of dots that charges in one of five patterns, the title over it, then everything
// fades. Configured by `window.__CEREMONY` (any key may be missing); tells the application "started" when the
// first frame is drawn and "done" when the last one is.
(function () {
    "use strict";

    var given = (window.__CEREMONY && typeof window.__CEREMONY === "object") ? window.__CEREMONY : {};
    function pick(key, type, fallback) {
        return typeof given[key] === type ? given[key] : fallback;
    }
    var variants = ["nova", "rain", "scan", "spiral", "wall"];
    var captions = {
        nova: "SEQ 01 \u00B7 SUPERNOVA",
        rain: "SEQ 02 \u00B7 PIXEL RAIN",
        scan: "SEQ 03 \u00B7 SCANLINE",
        spiral: "SEQ 04 \u00B7 VORTEX",
        wall: "SEQ 05 \u00B7 THE WALL"
    };
    var config = {
        variant: variants.indexOf(given.variant) >= 0 ? given.variant : "nova",
        accent: /^#[0-9A-Fa-f]{6}$/.test(given.accent || "") ? given.accent : "#7A78FF",
        mode: ["full", "quick", "milestone"].indexOf(given.mode) >= 0 ? given.mode : "full",
        milestone: Math.max(0, Math.floor(pick("milestone", "number", 0))),
        title: pick("title", "string", "You are in Forvale"),
        blackout: pick("blackout", "boolean", true)
    };
    // Shorter than the application's hard stops (3.2 s, 1.5 s, 3.4 s), which count again from "started".
    var duration = { full: 2900, quick: 1200, milestone: 3100 }[config.mode];
    var palette = ["#7A78FF", "#FF375F", "#FF9F0A", "#30D158", "#64D2FF"];
    var rings = ["#FF375F", "#FF9F0A", "#7A78FF", "#64D2FF"];

    function post(type) {
        try {
            window.webkit.messageHandlers.ceremony.postMessage({ type: type });
        } catch (e) {
            // Opened outside the application: nobody is listening.
        }
    }

    var canvas = document.getElementById("field");
    var context = canvas.getContext("2d");
    var words = document.getElementById("words");
    document.documentElement.style.setProperty("--accent", config.accent);
    document.getElementById("title").textContent = config.title;
    if (config.mode === "milestone") {
        var hours = Math.max(1, config.milestone);
        document.getElementById("figure").textContent = hours + (hours === 1 ? " HOUR" : " HOURS");
    }
    if (config.mode === "full") {
        document.getElementById("caption").textContent = captions[config.variant];
    }

    var width = 0;
    var height = 0;
    var cell = 16;
    var dots = [];

    // A small seeded generator, so a play looks the same on every screen.
    var seed = 0x2545F491;
    function random() {
        seed ^= seed << 13;
        seed ^= seed >>> 17;
        seed ^= seed << 5;
        return ((seed >>> 0) % 100000) / 100000;
    }

    // When each dot charges, from 0 (first) to 1 (last), by variant.
    function chargeOrder(x, y, columns, rows, column, row) {
        var cx = width / 2;
        var cy = height / 2;
        var reach = Math.sqrt(cx * cx + cy * cy);
        var distance = Math.sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / reach;
        switch (config.mode === "full" ? config.variant : "nova") {
        case "rain":
            return Math.min(1, columnDelay[column] * 0.5 + (row / rows) * 0.5);
        case "scan":
            return row / rows;
        case "spiral":
            var angle = (Math.atan2(y - cy, x - cx) + Math.PI) / (2 * Math.PI);
            return ((angle + distance * 1.5) % 1) * 0.6 + distance * 0.4;
        case "wall":
            var fromBottom = (rows - 1 - row) / rows;
            return Math.min(1, fromBottom * 0.85 + (((column + (row % 2) * 0.5) % 4) / 4) * 0.15);
        default:
            return distance;
        }
    }

    var columnDelay = [];
    function layout() {
        var ratio = window.devicePixelRatio || 1;
        width = window.innerWidth;
        height = window.innerHeight;
        canvas.width = Math.max(1, Math.round(width * ratio));
        canvas.height = Math.max(1, Math.round(height * ratio));
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
        cell = Math.max(12, Math.round(Math.min(width, height) / 46));
        var columns = Math.ceil(width / cell);
        var rows = Math.ceil(height / cell);
        columnDelay = [];
        for (var c = 0; c < columns; c++) {
            columnDelay.push(random());
        }
        dots = [];
        for (var row = 0; row < rows; row++) {
            for (var column = 0; column < columns; column++) {
                var x = column * cell + cell / 2;
                var y = row * cell + cell / 2;
                dots.push({
                    x: x,
                    y: y,
                    order: chargeOrder(x, y, columns, rows, column, row),
                    colour: palette[Math.floor(random() * palette.length)]
                });
            }
        }
    }

    function clamp(value) {
        return Math.max(0, Math.min(1, value));
    }
    function easeOut(t) {
        var r = 1 - clamp(t);
        return 1 - r * r * r;
    }

    function drawEffects(t, charge) {
        var variant = config.mode === "full" ? config.variant : "nova";
        context.save();
        context.globalCompositeOperation = "lighter";
        if (variant === "nova") {
            var reach = Math.sqrt(width * width + height * height) / 2;
            for (var i = 0; i < rings.length; i++) {
                var ring = clamp(charge * 1.2 - i * 0.12);
                if (ring <= 0 || ring >= 1) {
                    continue;
                }
                context.strokeStyle = rings[i];
                context.globalAlpha = 0.6 * (1 - ring);
                context.lineWidth = cell * (1.2 - ring);
                context.beginPath();
                context.arc(width / 2, height / 2, easeOut(ring) * reach, 0, 2 * Math.PI);
                context.stroke();
            }
        } else if (variant === "scan") {
            var y = charge * height;
            var beam = context.createLinearGradient(0, y - cell * 3, 0, y + cell);
            beam.addColorStop(0, "rgba(122, 120, 255, 0)");
            beam.addColorStop(0.8, config.accent);
            beam.addColorStop(1, "rgba(255, 255, 255, 0)");
            context.globalAlpha = charge < 1 ? 0.7 : 0;
            context.fillStyle = beam;
            context.fillRect(0, y - cell * 3, width, cell * 4);
        } else if (variant === "wall") {
            var line = height - charge * height;
            context.globalAlpha = charge < 1 ? 0.8 : 0;
            context.fillStyle = "#FFB440";
            context.fillRect(0, line, width, Math.max(2, cell / 6));
        } else if (variant === "spiral") {
            context.globalAlpha = 0.35 * (1 - charge);
            context.strokeStyle = config.accent;
            context.lineWidth = cell / 3;
            for (var arm = 0; arm < 3; arm++) {
                context.beginPath();
                for (var s = 0; s <= 60; s++) {
                    var f = s / 60;
                    var a = arm * 2 * Math.PI / 3 + f * 4 * Math.PI + t / 300;
                    var r = f * Math.max(width, height) * 0.6;
                    var px = width / 2 + Math.cos(a) * r;
                    var py = height / 2 + Math.sin(a) * r;
                    if (s === 0) {
                        context.moveTo(px, py);
                    } else {
                        context.lineTo(px, py);
                    }
                }
                context.stroke();
            }
        } else if (variant === "rain") {
            context.globalAlpha = 0.5 * (1 - charge);
            context.fillStyle = config.accent;
            for (var c = 0; c < columnDelay.length; c += 3) {
                var head = ((charge - columnDelay[c] * 0.5) / 0.5) * height;
                if (head > 0 && head < height) {
                    context.fillRect(c * cell + cell * 0.4, head - cell * 6, cell * 0.2, cell * 6);
                }
            }
        }
        context.restore();
    }

    var begun = null;
    var finished = false;
    function frame(now) {
        if (begun === null) {
            begun = now;
            post("started");
        }
        var t = now - begun;
        var p = clamp(t / duration);
        // Phases: the field charges over the first half, the title arrives, everything leaves in the last fifth.
        var chargeSpan = config.mode === "quick" ? 0.45 : 0.55;
        var charge = clamp(p / chargeSpan);
        var leaving = clamp((p - 0.8) / 0.2);
        var presence = clamp(p / 0.08) * (1 - leaving);

        context.clearRect(0, 0, width, height);
        if (config.blackout) {
            context.globalAlpha = presence;
            context.fillStyle = "#000000";
            context.fillRect(0, 0, width, height);
        }
        var radius = cell * 0.2;
        for (var i = 0; i < dots.length; i++) {
            var dot = dots[i];
            var since = charge - dot.order;
            var lit = since >= 0 ? clamp(since / 0.12) : 0;
            var flash = since >= 0 ? Math.max(0, 1 - since / 0.25) : 0;
            context.globalAlpha = presence * (0.1 + 0.6 * lit + 0.3 * flash);
            context.fillStyle = lit > 0 ? (flash > 0.5 ? "#FFFFFF" : dot.colour) : "#FFFFFF";
            var size = radius * (1 + flash);
            context.fillRect(dot.x - size, dot.y - size, size * 2, size * 2);
        }
        context.globalAlpha = presence;
        drawEffects(t, charge);
        context.globalAlpha = 1;

        var wordsIn = clamp((p - (config.mode === "quick" ? 0.2 : 0.4)) / 0.15);
        words.style.opacity = String(wordsIn * (1 - leaving));
        words.style.transform = "scale(" + (0.94 + 0.06 * easeOut(wordsIn)) + ")";

        if (p >= 1) {
            if (!finished) {
                finished = true;
                context.clearRect(0, 0, width, height);
                words.style.opacity = "0";
                post("done");
            }
            return;
        }
        window.requestAnimationFrame(frame);
    }

    layout();
    window.addEventListener("resize", layout);
    window.requestAnimationFrame(frame);
})();
