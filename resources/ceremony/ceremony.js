// The start ceremony, drawn as the application's own native ceremony draws it (CeremonyGridModel and
// CeremonyFrameRenderer): the same grid of soft dots, the same colours, effects and timeline, a small buffer
// scaled up smoothly, the title card and the caption over it. Its clock runs from the play's start ("start") and
// its dots come from the same generator and seed ("seed"), so when the page takes over from the native ceremony
// nothing on the screen changes. Configured by `window.__CEREMONY` (any key may be missing); tells the application
// "started" when its first frame is drawn and "done" when the ceremony is over. Taking over from a native ceremony
// ("plate" false), it draws no plate of its own: the native one beneath keeps it, so there is only ever one. Its host
// reads which moment its window shows off a marker in the top left corner (`ceremonyHandOver`), and has it draw
// ahead of the play's clock by as long as its frames take to reach the display.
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
        mode: ["full", "quick", "milestone"].indexOf(given.mode) >= 0 ? given.mode : "full",
        milestone: Math.max(0, Math.floor(pick("milestone", "number", 0))),
        title: pick("title", "string", "You are in Forvale"),
        blackout: pick("blackout", "boolean", true),
        start: pick("start", "number", NaN),
        seed: pick("seed", "number", NaN),
        plate: pick("plate", "boolean", true)
    };
    var variant = config.mode === "full" ? config.variant : "nova";
    // The quick start plays the whole ceremony in 1.3 s, as the capsule flashes.
    var endTime = 3.1;
    var speed = config.mode === "quick" ? endTime / 1.3 : 1;
    var caption = "";
    if (config.mode === "full") {
        caption = captions[variant];
    } else if (config.mode === "milestone") {
        var hours = Math.max(1, config.milestone);
        caption = hours === 1 ? "1 HOUR" : hours + " HOURS";
    }

    var field = [0x7A78FF, 0xFF375F, 0xFF9F0A, 0x30D158, 0x64D2FF];
    var novaRings = [0xFF375F, 0xFF9F0A, 0x7A78FF, 0x64D2FF];
    var sparkColours = [0xFF375F, 0xFF9F0A, 0x7A78FF, 0x30D158, 0x64D2FF];
    var violet = 0x7A78FF;
    var mortar = 0xFFB440;
    var white = 0xFFFFFF;
    var fullTurn = 6.283;
    var detonation = 0.5;
    var maxFieldPixels = 13000;
    var titleFamily = "\"Jersey 25\"";
    var uiFamily = "\"Inter\", sans-serif";

    function post(type) {
        try {
            window.webkit.messageHandlers.ceremony.postMessage({ type: type });
        } catch (e) {
            // Opened outside the application: nobody is listening.
        }
    }

    function clamp(v, lo, hi) {
        return Math.max(lo, Math.min(hi, v));
    }
    function easeOutCubic(t) {
        var r = 1 - clamp(t, 0, 1);
        return 1 - r * r * r;
    }
    function easeInQuad(t) {
        var c = clamp(t, 0, 1);
        return c * c;
    }
    // The native generator, number for number.
    function seeded(seed) {
        var state = seed >>> 0;
        return function () {
            state = (state + 0x6D2B79F5) >>> 0;
            var t = state;
            t = Math.imul(t ^ (t >>> 15), t | 1);
            t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
    }

    // ---- The grid: which dot is born and vanishes when, as the native model builds it.

    function gridFor(width, height) {
        var cell = Math.max(12, 2 * Math.ceil(Math.sqrt(width * height / maxFieldPixels) / 2));
        var cols = Math.ceil(width / cell);
        var rows = Math.ceil(height / cell);
        if (cols * rows > maxFieldPixels) {
            cell += 2;
            cols = Math.ceil(width / cell);
            rows = Math.ceil(height / cell);
        }
        return { cell: cell, cols: cols, rows: rows };
    }

    function buildModel(width, height, seed) {
        var next = seeded(seed);
        function uniform(upTo) {
            return next() * upTo;
        }
        function bounded(count) {
            return Math.floor(next() * count);
        }
        var W = Math.max(width, 24);
        var H = Math.max(height, 24);
        var hw = W / 2;
        var hh = H / 2;
        var maxDist = Math.hypot(hw, hh);
        var grid = gridFor(W, H);
        var colJitter = [];
        var rowJitter = [];
        var c;
        var r;
        for (c = 0; c < grid.cols; c++) {
            colJitter.push(uniform(0.55));
        }
        for (r = 0; r < grid.rows; r++) {
            rowJitter.push(uniform(0.1));
        }
        function timesFor(cell, j) {
            switch (variant) {
            case "rain":
                return [0.85 * cell.y / H + colJitter[cell.col] + 0.15 + 0.05 * j, 0.55 * cell.y / H + 1.9 + 0.18 * j];
            case "scan":
                return [1.35 * cell.x / W + 0.15 + 0.04 * j, 0.72 * cell.x / W + 1.85 + 0.1 * j];
            case "spiral":
                var a = (Math.atan2(cell.dy, cell.dx) + Math.PI) / fullTurn;
                return [1.05 * cell.d + 0.15 + 0.45 * a + 0.03 * j,
                    0.6 * (1 - cell.d) + 1.85 + 0.25 * (1 - a) + 0.1 * j];
            case "wall":
                return [1.25 * (H - cell.y) / H + 0.15 + rowJitter[cell.row] + 0.03 * j,
                    0.55 * cell.y / H + 1.85 + 0.15 * j];
            default:
                return [cell.d + 0.5 + 0.06 * j, 0.95 * (1 - cell.d) + 1.7 + 0.22 * j];
            }
        }
        var cells = grid.cols * grid.rows;
        var m = {
            width: W, height: H, cell: grid.cell, cols: grid.cols, rows: grid.rows,
            fieldIndex: [], fieldBorn: new Float32Array(cells), fieldVanish: new Float32Array(cells),
            fieldColor: [], fieldBright: [], fieldPhase: new Float32Array(cells), fieldFlicker: [],
            backIndex: [], backBorn: new Float32Array(cells), backVanish: new Float32Array(cells),
            backColor: [], backPhase: new Float32Array(cells),
            chargerX: new Float32Array(170), chargerY: new Float32Array(170), chargerColor: [],
            sparkAngle: new Float32Array(18), sparkSpeed: new Float32Array(18), sparkLength: new Float32Array(18)
        };
        var n = 0;
        var b = 0;
        for (r = 0; r < grid.rows; r++) {
            for (c = 0; c < grid.cols; c++) {
                var cell = { col: c, row: r, x: grid.cell / 2 + grid.cell * c, y: grid.cell / 2 + grid.cell * r };
                cell.dx = cell.x - hw;
                cell.dy = cell.y - hh;
                cell.d = Math.hypot(cell.dx, cell.dy) / maxDist;
                var r1 = uniform(1);
                var r2 = uniform(1);
                var index = r * grid.cols + c;
                var times;
                if (r1 >= 0.45) {
                    times = timesFor(cell, r2);
                    m.fieldIndex.push(index);
                    m.fieldBorn[n] = times[0];
                    m.fieldVanish[n] = times[1];
                    m.fieldColor.push(bounded(5));
                    m.fieldBright.push(uniform(1) < 0.28 ? 1 : 0);
                    m.fieldPhase[n] = uniform(fullTurn);
                    m.fieldFlicker.push(bounded(2));
                    n++;
                } else if (r2 < 0.3) {
                    times = timesFor(cell, uniform(1));
                    m.backIndex.push(index);
                    m.backBorn[b] = times[0];
                    m.backVanish[b] = times[1] + 0.15;
                    m.backColor.push(bounded(5));
                    m.backPhase[b] = uniform(fullTurn);
                    b++;
                }
            }
        }
        m.chargerCount = 0;
        m.sparkCount = 0;
        if (variant === "nova") {
            m.chargerCount = 170;
            m.sparkCount = 18;
            for (var i = 0; i < 170; i++) {
                var angle = uniform(fullTurn);
                var dist = maxDist * uniform(1) * 0.8 + 140;
                m.chargerX[i] = hw + Math.cos(angle) * dist;
                m.chargerY[i] = hh + Math.sin(angle) * dist;
                var colour = i % 5;
                m.chargerColor.push(colour === 3 || colour === 4 ? colour : 0);
            }
            for (var k = 0; k < 18; k++) {
                m.sparkAngle[k] = k / 18 * fullTurn + uniform(0.33);
                m.sparkSpeed[k] = 900 + uniform(700);
                m.sparkLength[k] = 70 + uniform(90);
            }
        }
        return m;
    }

    // ---- The frames: a small premultiplied RGBA buffer redrawn whole for any t, as the native renderer draws it.

    function floorInt(v) {
        if (!(v > -1e6)) {
            return -1000000;
        }
        if (v > 1e6) {
            return 1000000;
        }
        return Math.floor(v);
    }
    function coverageOf(alpha) {
        return clamp(floorInt(alpha * 255), 0, 255);
    }
    function rgbOf(r, g, b) {
        function byte(v) {
            return clamp(floorInt(v), 0, 255);
        }
        return (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }

    function dotMask(K, radius, halo) {
        var mask = new Uint8Array(K * K);
        var centre = K / 2;
        var haloR = Math.min(K / 2 - 0.1, 2.1 * radius);
        for (var y = 0; y < K; y++) {
            for (var x = 0; x < K; x++) {
                var sum = 0;
                for (var j = 0; j < 4; j++) {
                    for (var i = 0; i < 4; i++) {
                        var s = Math.hypot(x + (i + 0.5) * 0.25 - centre, y + (j + 0.5) * 0.25 - centre);
                        var core = clamp((radius + 0.4 - s) / 0.8, 0, 1);
                        var g = haloR > 0 ? Math.max(0, 1 - s / haloR) : 0;
                        sum += Math.min(1, core + halo * g * g);
                    }
                }
                mask[y * K + x] = Math.min(255, Math.floor(sum / 16 * 255 + 0.5));
            }
        }
        return mask;
    }

    function Renderer(model, hasTitle) {
        var self = this;
        var width = model.width;
        var height = model.height;
        var res = Math.max(3, Math.sqrt(width * height / 270000));
        var cellPx = model.cell / res;
        var K = clamp(Math.round(2 * cellPx) | 1, 5, 9);
        var bw = Math.max(8, Math.ceil(width / res), K);
        var bh = Math.max(8, Math.ceil(height / res), K);
        var cx = width / 2;
        var cy = height / 2;
        var cxp = cx / res;
        var cyp = cy / res;
        var maxR = 1.05 * Math.hypot(cx, cy);
        var centerPxX = clamp(Math.trunc(cxp), 0, bw - 1);
        var centerPxY = clamp(Math.trunc(cyp), 0, bh - 1);
        var px = new Uint8Array(bw * bh * 4);
        var masks = {
            back: dotMask(K, cellPx * 0.18, 0.08),
            small: dotMask(K, cellPx * 0.3, 0.15),
            smallOver: dotMask(K, cellPx * 0.345, 0.17),
            big: dotMask(K, cellPx * 0.4, 0.2),
            bigOver: dotMask(K, cellPx * 0.46, 0.22),
            flash: dotMask(K, cellPx * 0.5, 0.38)
        };
        var cols = Math.max(1, model.cols);
        function place(indices) {
            var sx = new Int32Array(indices.length);
            var sy = new Int32Array(indices.length);
            for (var i = 0; i < indices.length; i++) {
                var col = indices[i] % cols;
                var row = Math.floor(indices[i] / cols);
                sx[i] = clamp(Math.round(cellPx * (col + 0.5) - K / 2), 0, bw - K);
                sy[i] = clamp(Math.round(cellPx * (row + 0.5) - K / 2), 0, bh - K);
            }
            return [sx, sy];
        }
        var fieldSpr = place(model.fieldIndex);
        var backSpr = place(model.backIndex);
        var dist = new Float32Array(bw * bh);
        for (var y = 0; y < bh; y++) {
            for (var x = 0; x < bw; x++) {
                dist[y * bw + x] = Math.hypot(x + 0.5 - cxp, y + 0.5 - cyp);
            }
        }
        var flashPalette = field.map(function (c) {
            var lightened = 0;
            [16, 8, 0].forEach(function (shift) {
                var v = (c >> shift) & 0xFF;
                lightened |= (v + Math.floor((255 - v) * 45 / 100)) << shift;
            });
            return lightened;
        });
        var shakeState = 0x243F6A8885A308D3n;

        this.bw = bw;
        this.bh = bh;
        this.res = res;
        this.pixels = px;
        this.hasTitle = hasTitle;

        function blendAt(x, y, rgb, coverage) {
            if (x < 0 || y < 0 || x >= bw || y >= bh) {
                return;
            }
            var p = (y * bw + x) * 4;
            var keep = 256 - coverage;
            var add = coverage + 1;
            px[p] = Math.min(255, ((keep * px[p]) >> 8) + ((add * ((rgb >> 16) & 0xFF)) >> 8));
            px[p + 1] = Math.min(255, ((keep * px[p + 1]) >> 8) + ((add * ((rgb >> 8) & 0xFF)) >> 8));
            px[p + 2] = Math.min(255, ((keep * px[p + 2]) >> 8) + ((add * (rgb & 0xFF)) >> 8));
            px[p + 3] = Math.min(255, coverage + ((keep * px[p + 3]) >> 8));
        }
        function blendAlpha(x, y, rgb, alpha) {
            var coverage = coverageOf(alpha);
            if (coverage < 2) {
                return;
            }
            blendAt(x, y, rgb, coverage > 254 ? 255 : coverage);
        }
        function stamp(mask, sx, sy, rgb, alpha) {
            var coverage = coverageOf(alpha);
            for (var y = 0; y < K; y++) {
                var py = sy + y;
                if (py < 0 || py >= bh) {
                    continue;
                }
                for (var x = 0; x < K; x++) {
                    var v = mask[y * K + x];
                    if (v <= 2) {
                        continue;
                    }
                    var scaled = (coverage * (v + 1)) >> 8;
                    if (scaled > 1) {
                        blendAt(sx + x, py, rgb, scaled);
                    }
                }
            }
        }
        function splat(x, y, rgb, alpha) {
            if (!(alpha > 0.004)) {
                return;
            }
            var ix = floorInt(x - 0.5);
            var iy = floorInt(y - 0.5);
            var fx = x - 0.5 - ix;
            var fy = y - 0.5 - iy;
            var w0 = alpha * (1 - fx) * (1 - fy);
            var w1 = alpha * fx * (1 - fy);
            var w2 = alpha * (1 - fx) * fy;
            var w3 = alpha * fx * fy;
            if (w0 > 0.004) {
                blendAlpha(ix, iy, rgb, w0);
            }
            if (w1 > 0.004) {
                blendAlpha(ix + 1, iy, rgb, w1);
            }
            if (w2 > 0.004) {
                blendAlpha(ix, iy + 1, rgb, w2);
            }
            if (w3 > 0.004) {
                blendAlpha(ix + 1, iy + 1, rgb, w3);
            }
        }
        function stampRing(radius, lineWidth, rgb, alpha) {
            if (!(radius > 1) || !(alpha > 0.004)) {
                return;
            }
            var rp = radius / res;
            var count = Math.max(24, floorInt(rp * 6.283));
            var hwp = Math.max(0.35, (lineWidth / res) / 2);
            var bands = [[0, alpha], [-0.8 * hwp, alpha * 0.5], [0.8 * hwp, alpha * 0.5], [-1.6 * hwp, alpha * 0.14],
                [1.6 * hwp, alpha * 0.14]];
            for (var i = 0; i < count; i++) {
                var theta = i * 6.28318 / count;
                var dx = Math.cos(theta);
                var dy = Math.sin(theta);
                for (var k = 0; k < bands.length; k++) {
                    var r = rp + bands[k][0];
                    splat(cxp + dx * r, cyp + dy * r, rgb, bands[k][1]);
                }
            }
        }
        // Visits every buffer pixel closer to the centre than `rp` buffer pixels, with its distance.
        function eachWithin(rp, visit) {
            var reach = floorInt(rp) + 1;
            var x0 = Math.max(0, centerPxX - reach);
            var x1 = Math.min(bw - 1, centerPxX + reach);
            var y0 = Math.max(0, centerPxY - reach);
            var y1 = Math.min(bh - 1, centerPxY + reach);
            for (var y = y0; y <= y1; y++) {
                for (var x = x0; x <= x1; x++) {
                    var d = dist[y * bw + x];
                    if (d < rp) {
                        visit(x, y, d);
                    }
                }
            }
        }
        function drawCenteredGlow(radius, centerAlpha) {
            if (!(radius > 1) || !(centerAlpha > 0.004)) {
                return;
            }
            var rp = radius / res;
            eachWithin(rp, function (x, y, d) {
                blendAlpha(x, y, violet, centerAlpha * (1 - d / rp));
            });
        }
        function washWhite(coverage) {
            for (var y = 0; y < bh; y++) {
                for (var x = 0; x < bw; x++) {
                    blendAt(x, y, white, coverage);
                }
            }
        }
        function blendLine(isColumn, index, rgb, alpha) {
            var i;
            if (isColumn) {
                for (i = 0; i < bh; i++) {
                    blendAlpha(index, i, rgb, alpha);
                }
            } else {
                for (i = 0; i < bw; i++) {
                    blendAlpha(i, index, rgb, alpha);
                }
            }
        }
        function drawSweepLine(isColumn, position, rgb, strength) {
            var count = isColumn ? bw : bh;
            var nearest = floorInt(position - 0.5);
            var fraction = position - 0.5 - nearest;
            var lineAlpha = [strength * 0.16, strength * (1 - fraction), strength * fraction, strength * 0.16];
            for (var i = 0; i < 4; i++) {
                var index = nearest - 1 + i;
                if (index >= 0 && index < count) {
                    blendLine(isColumn, index, rgb, lineAlpha[i]);
                }
            }
        }

        this.plateAlpha = function (t) {
            var peak = config.blackout ? 1 : 0.52;
            var e;
            if (variant === "nova" && t < detonation) {
                e = clamp(2 * t, 0, 1);
                return peak * e * e;
            }
            if (variant !== "nova" && t < 0.3) {
                e = clamp(t / 0.3, 0, 1);
                return peak * e * e;
            }
            if (t >= 1.95) {
                return peak * Math.max(0, 1 - (t - 1.95) / 0.6);
            }
            return peak;
        };

        function drawBackground(t) {
            var tf = Math.fround(t);
            for (var i = 0; i < model.backIndex.length; i++) {
                var born = model.backBorn[i];
                if (!(born <= tf)) {
                    continue;
                }
                var vanish = model.backVanish[i];
                var alpha;
                if (tf <= vanish) {
                    alpha = Math.min(1, 4 * (t - born)) * (0.11 + 0.05 * Math.sin(3 * t + model.backPhase[i]));
                } else if (t - vanish < 0.3) {
                    alpha = 0.16 * (1 - (t - vanish) / 0.3);
                } else {
                    continue;
                }
                stamp(masks.back, backSpr[0][i], backSpr[1][i], field[model.backColor[i] % 5], alpha);
            }
        }
        function drawField(t) {
            var tf = Math.fround(t);
            for (var i = 0; i < model.fieldIndex.length; i++) {
                var born = model.fieldBorn[i];
                if (!(born <= tf)) {
                    continue;
                }
                var vanish = model.fieldVanish[i];
                var age = t - born;
                var colour = model.fieldColor[i] % 5;
                if (tf <= vanish) {
                    if (age < 0.13) {
                        stamp(masks.flash, fieldSpr[0][i], fieldSpr[1][i], flashPalette[colour], 1);
                        continue;
                    }
                    var alpha = Math.min(1,
                        0.5 * Math.max(0, 1 - age / 0.32) + 0.3 * Math.sin(5 * t + model.fieldPhase[i]) + 0.5);
                    var mask;
                    if (model.fieldBright[i]) {
                        mask = age < 0.3 ? masks.bigOver : masks.big;
                    } else {
                        alpha *= 0.8;
                        mask = age < 0.3 ? masks.smallOver : masks.small;
                    }
                    stamp(mask, fieldSpr[0][i], fieldSpr[1][i], field[colour], alpha);
                    continue;
                }
                var sinceVanish = t - vanish;
                if (sinceVanish >= 0.22) {
                    continue;
                }
                // The dying dot flickers: drawn on every other 1/25 s, in its own parity.
                var k = floorInt(sinceVanish * 25);
                if ((model.fieldFlicker[i] + k) % 2 !== 0) {
                    stamp(masks.small, fieldSpr[0][i], fieldSpr[1][i], field[colour], 0.7 * (1 - sinceVanish / 0.22));
                }
            }
        }
        function drawChargeUp(t) {
            var c0 = clamp(2 * t, 0, 1);
            var c = c0 * c0;
            var l1 = easeInQuad(2 * (t - 0.045));
            var l2 = easeInQuad(2 * (t - 0.09));
            var A = 0.75 * c + 0.25;
            for (var i = 0; i < model.chargerCount; i++) {
                var sx = model.chargerX[i];
                var sy = model.chargerY[i];
                var rgb = field[model.chargerColor[i] % 5];
                splat((sx + c * (cx - sx)) / res, (sy + c * (cy - sy)) / res, rgb, A);
                splat((sx + l1 * (cx - sx)) / res, (sy + l1 * (cy - sy)) / res, rgb, 0.3 * A);
                splat((sx + l2 * (cx - sx)) / res, (sy + l2 * (cy - sy)) / res, rgb, 0.12 * A);
            }
            // The core: white at the heart, violet towards its edge.
            var R = (150 * c + 20) / res;
            eachWithin(R, function (x, y, d) {
                var f = d / R;
                if (f < 0.35) {
                    var q = f / 0.35;
                    blendAlpha(x, y, rgbOf(255 - 133 * q, 255 - 135 * q, 255), c * (0.5 - 0.05 * q));
                } else {
                    blendAlpha(x, y, violet, 0.45 * c * (1 - (f - 0.35) / 0.65));
                }
            });
            stampRing((1 - c) * maxR * 0.45 + 12, 1.6, violet, 0.35 * c);
        }
        function drawNova(t) {
            var u = t - detonation;
            for (var k = 0; k < 4; k++) {
                var p = (u - 0.11 * k) / 1.3;
                if (p < 0 || p > 1) {
                    continue;
                }
                var e = easeOutCubic(p);
                var lineWidth = (k === 0 ? 3.5 : 2.4) - 1.4 * e;
                var alpha = (k === 0 ? 0.65 : 0.42) * (1 - e);
                stampRing(e * maxR + 8, lineWidth, novaRings[k], alpha);
            }
            if (u < 0.7) {
                var A = 0.8 * (1 - u / 0.7);
                if (A > 0.004) {
                    for (var i = 0; i < model.sparkCount; i++) {
                        var angle = model.sparkAngle[i];
                        var dx = Math.cos(angle);
                        var dy = Math.sin(angle);
                        var head = u * model.sparkSpeed[i] + 10;
                        var tail = Math.max(10, head - model.sparkLength[i]);
                        var hx = (cx + dx * head) / res;
                        var hy = (cy + dy * head) / res;
                        var tx = (cx + dx * tail) / res;
                        var ty = (cy + dy * tail) / res;
                        var steps = Math.max(1, floorInt((head - tail) / res));
                        var rgb = sparkColours[i % 5];
                        for (var s = 0; s <= steps; s++) {
                            var f = s / steps;
                            splat(tx + (hx - tx) * f, ty + (hy - ty) * f, rgb, A * (0.18 + 0.82 * f));
                        }
                        splat(hx, hy, white, A * 0.5);
                    }
                }
            }
            if (u < 0.42) {
                drawCenteredGlow(230, 0.45 * (1 - u / 0.42));
            }
            if (u < 0.16) {
                var coverage = coverageOf(0.22 * (1 - u / 0.16));
                if (coverage >= 1) {
                    washWhite(coverage);
                }
            }
        }
        function drawRain(t) {
            if (t >= 1.7) {
                return;
            }
            var rgb = field[4];
            for (var i = 0; i < 14; i++) {
                var hashed = (i * 2654435761) % 4294967296;
                var x = width * (hashed % 1000) / 1000;
                var phase = 0.13 * i + t * (0.55 + 0.12 * (i % 4));
                var headY = height * (phase - Math.floor(phase));
                var topPx = (headY - 70) / res;
                var headPx = headY / res;
                var xp = x / res;
                var ix = floorInt(xp - 0.5);
                var fx = xp - 0.5 - ix;
                var row0 = Math.max(0, floorInt(topPx));
                var row1 = Math.min(bh - 1, floorInt(headPx));
                for (var row = row0; row <= row1; row++) {
                    var f = ((row + 0.5) - topPx) / (headPx - topPx);
                    if (!(f > 0)) {
                        continue;
                    }
                    var alpha = 0.4 * Math.min(f, 1);
                    blendAlpha(ix, row, rgb, alpha * (1 - fx));
                    blendAlpha(ix + 1, row, rgb, alpha * fx);
                }
            }
        }
        function drawScan(t) {
            var x;
            if (t >= 0.15 && t < 1.55) {
                x = width * (t - 0.15) / 1.4;
            } else if (t >= 1.85 && t < 2.62) {
                x = width * (t - 1.85) / 0.77;
            } else {
                return;
            }
            var xp = x / res;
            var bandPx = 30 / res;
            var col0 = Math.max(0, floorInt(xp - bandPx));
            var col1 = Math.min(bw - 1, floorInt(xp));
            for (var col = col0; col <= col1; col++) {
                var f = ((col + 0.5) - (xp - bandPx)) / bandPx;
                if (f > 0) {
                    blendLine(true, col, violet, 0.28 * Math.min(f, 1));
                }
            }
            drawSweepLine(true, xp, white, 0.75);
        }
        function drawWall(t) {
            if (t < 0.15 || t >= 1.55) {
                return;
            }
            var yp = height * (1 - (t - 0.15) / 1.4) / res;
            var bandPx = 26 / res;
            var row0 = Math.max(0, floorInt(yp));
            var row1 = Math.min(bh - 1, floorInt(yp + bandPx));
            for (var row = row0; row <= row1; row++) {
                var f = ((row + 0.5) - yp) / bandPx;
                blendLine(false, row, field[2], f < 0 ? 0.32 : 0.32 * (1 - Math.min(f, 1)));
            }
            drawSweepLine(false, yp, mortar, 0.8);
        }
        function drawSpiral(t) {
            if (t >= 2.4) {
                return;
            }
            var arms = [field[0], field[1], field[4]];
            for (var k = 0; k < 3; k++) {
                var R = (90 + 130 * k) / res;
                var head = 2.6 * t + 2.09 * k;
                var steps = Math.max(8, floorInt(0.55 * R));
                for (var j = 0; j <= steps; j++) {
                    var f = j / steps;
                    var angle = head - 0.55 + 0.55 * f;
                    var alpha = 0.3 * (0.35 + 0.65 * f);
                    if (!(alpha > 0.004)) {
                        continue;
                    }
                    var dx = Math.cos(angle);
                    var dy = Math.sin(angle);
                    splat(cxp + dx * R, cyp + dy * R, arms[k], alpha);
                    splat(cxp + dx * (R - 0.9), cyp + dy * (R - 0.9), arms[k], alpha * 0.4);
                    splat(cxp + dx * (R + 0.9), cyp + dy * (R + 0.9), arms[k], alpha * 0.4);
                }
            }
            drawCenteredGlow(120, 0.22);
        }
        function exitBeamHeadY(t) {
            var p = clamp((t - 2.8) / 0.26, 0, 1);
            return cy + easeOutCubic(p) * (26 - cy);
        }
        function drawTitleGlowAndExitBeam(t) {
            if (self.hasTitle && t >= 1.7) {
                var g = 1;
                if (t < 2.05) {
                    g = (t - 1.7) / 0.35;
                } else if (t >= 2.75) {
                    g = 1 - (t - 2.75) / 0.3;
                }
                if (g > 0.004) {
                    drawCenteredGlow(240, 0.14 * g);
                }
            }
            if (t < 2.8) {
                return;
            }
            var p = clamp((t - 2.8) / 0.26, 0, 1);
            var headY = exitBeamHeadY(t);
            var tailY = Math.min(cy, headY + 90 * (1 - 0.5 * p));
            var ix = floorInt(cxp - 0.5);
            var fx = cxp - 0.5 - ix;
            if (headY < tailY) {
                var headPx = headY / res;
                var tailPx = tailY / res;
                var row0 = Math.max(0, floorInt(headPx));
                var row1 = Math.min(bh - 1, floorInt(tailPx));
                for (var row = row0; row <= row1; row++) {
                    var gr = clamp((tailPx - (row + 0.5)) / (tailPx - headPx), 0, 1);
                    var rgb = rgbOf(122 + 133 * gr, 120 + 135 * gr, 255);
                    var alpha = (1 - 0.3 * p) * 0.9 * gr;
                    blendAlpha(ix, row, rgb, alpha * (1 - fx));
                    blendAlpha(ix + 1, row, rgb, alpha * fx);
                    blendAlpha(ix - 1, row, rgb, alpha * 0.22);
                    blendAlpha(ix + 2, row, rgb, alpha * 0.22);
                }
            }
            [[0.024, 0.3], [0.048, 0.165], [0.072, 0.09075]].forEach(function (echo) {
                if (t - echo[0] >= 2.8) {
                    splat(cxp, exitBeamHeadY(t - echo[0]) / res, white, echo[1]);
                }
            });
            var hy = headY / res;
            splat(cxp, hy, white, 0.9);
            splat(cxp, hy - 0.7, white, 0.45);
            splat(cxp, hy + 0.7, white, 0.45);
            splat(cxp - 0.9, hy, white, 0.3);
            splat(cxp + 0.9, hy, white, 0.3);
            splat(cxp, hy - 1.6, violet, 0.25);
            splat(cxp, hy + 1.6, violet, 0.25);
        }

        this.fillField = function (t) {
            var plate = config.plate ? coverageOf(self.plateAlpha(t)) : 0;
            for (var i = 0; i < px.length; i += 4) {
                px[i] = 0;
                px[i + 1] = 0;
                px[i + 2] = 0;
                px[i + 3] = plate;
            }
            if (variant === "nova" && t < detonation) {
                drawChargeUp(t);
                return;
            }
            drawBackground(t);
            drawField(t);
            switch (variant) {
            case "nova":
                drawNova(t);
                break;
            case "rain":
                drawRain(t);
                break;
            case "scan":
                drawScan(t);
                break;
            case "spiral":
                drawSpiral(t);
                break;
            case "wall":
                drawWall(t);
                break;
            }
            drawTitleGlowAndExitBeam(t);
        };

        this.shakeOffset = function (t) {
            if (variant !== "nova" || t < 0.5 || t >= 0.85) {
                return [0, 0];
            }
            var amplitude = 6 * (1 - (t - 0.5) / 0.35);
            function next() {
                var x = shakeState;
                x = BigInt.asUintN(64, x ^ (x << 13n));
                x = x ^ (x >> 7n);
                x = BigInt.asUintN(64, x ^ (x << 17n));
                shakeState = x;
                return x;
            }
            function unit(r) {
                return 2 * Number(r >> 11n) * Math.pow(2, -53) - 1;
            }
            var q1 = unit(next());
            var q2 = unit(next());
            return [q1 * amplitude, q2 * amplitude];
        };
        this.titleOpacity = function (t) {
            if (!self.hasTitle || t < 1.7 || t >= endTime) {
                return 0;
            }
            if (t < 2.0) {
                return easeOutCubic((t - 1.7) / 0.3);
            }
            if (t <= 2.75) {
                return 0.97 + 0.03 * Math.sin(5 * t);
            }
            return Math.max(0, 1 - (t - 2.75) / 0.3);
        };
        this.titleRise = function (t) {
            if (!self.hasTitle) {
                return 0;
            }
            if (t < 2.0) {
                var r = 1 - clamp((t - 1.7) / 0.3, 0, 1);
                return -4 * r * r * r;
            }
            if (t <= 2.75) {
                return 0;
            }
            return 46 * Math.min(1, (t - 2.75) / 0.3);
        };
        this.captionOpacity = function (t) {
            if (!(t > 0.3) || !(t < 1.6)) {
                return 0;
            }
            if (t < 0.55) {
                return 0.4 * 4 * (t - 0.3);
            }
            if (t > 1.35) {
                return 0.4 * 4 * (1.6 - t);
            }
            return 0.4;
        };
    }

    // ---- The title card and the caption: drawn once each at twice their size, as the native images are.

    function titleFontSize(width) {
        var s = width * 0.058;
        return s < 78 ? Math.round(0.95 * Math.round(Math.max(s, 36))) : 74;
    }
    function metrics(context, text) {
        var m = context.measureText(text);
        var ascent = typeof m.fontBoundingBoxAscent === "number" ? m.fontBoundingBoxAscent : m.actualBoundingBoxAscent;
        var descent = typeof m.fontBoundingBoxDescent === "number" ? m.fontBoundingBoxDescent
            : m.actualBoundingBoxDescent;
        return { w: m.width, a: ascent, e: descent };
    }
    // A canvas of w x h CSS pixels drawn at twice that, so its text stays sharp on a scaled screen.
    function sizedAtTwice(canvas, w, h) {
        canvas.width = w * 2;
        canvas.height = h * 2;
        canvas.style.width = w + "px";
        canvas.style.height = h + "px";
        var context = canvas.getContext("2d");
        context.scale(2, 2);
        return context;
    }
    // A dark rounded card with the title in the title font; null when it does not fit.
    function drawTitleCard(canvas, text, fontSize) {
        var context = canvas.getContext("2d");
        var font = fontSize + "px " + titleFamily + ", " + uiFamily;
        context.font = font;
        var m = metrics(context, text);
        var padX = Math.round(fontSize * 0.55);
        var cardW = 2 * padX + Math.ceil(m.w);
        var padY = Math.round(fontSize * 0.34);
        var cardH = 2 * padY + Math.ceil(m.a + m.e);
        if (cardW <= 8 || cardH <= 8) {
            return null;
        }
        context = sizedAtTwice(canvas, cardW, cardH);
        var x = 0.5;
        var y = 0.5;
        var w = cardW - 1;
        var h = cardH - 1;
        var r = Math.min(20, w / 2, h / 2);
        context.beginPath();
        context.moveTo(x + r, y);
        context.arcTo(x + w, y, x + w, y + h, r);
        context.arcTo(x + w, y + h, x, y + h, r);
        context.arcTo(x, y + h, x, y, r);
        context.arcTo(x, y, x + w, y, r);
        context.closePath();
        context.fillStyle = "rgba(0, 0, 0, 0.7)";
        context.fill();
        context.strokeStyle = "rgba(255, 255, 255, 0.16)";
        context.lineWidth = 1;
        context.stroke();
        context.font = font;
        context.fillStyle = "#FFFFFF";
        context.textBaseline = "alphabetic";
        context.fillText(text, (cardW - m.w) / 2, cardH - (m.e + (cardH - (m.a + m.e)) / 2));
        return { width: cardW, height: cardH };
    }
    function drawCaption(canvas, text) {
        var context = canvas.getContext("2d");
        var font = "600 11px " + uiFamily;
        context.font = font;
        var m = metrics(context, text);
        var w = Math.ceil(m.w) + 4;
        var h = Math.ceil(m.a + m.e) + 4;
        if (w <= 4 || h <= 4) {
            return null;
        }
        context = sizedAtTwice(canvas, w, h);
        context.font = font;
        context.fillStyle = "#FFFFFF";
        context.textBaseline = "alphabetic";
        context.fillText(text, 2, h - (m.e + 2));
        return { width: w, height: h };
    }

    // ---- The page.

    var stage = document.getElementById("stage");
    var fieldCanvas = document.getElementById("field");
    var titleCanvas = document.getElementById("title");
    var captionCanvas = document.getElementById("caption");
    var fieldContext = fieldCanvas.getContext("2d");
    var width = Math.max(1, window.innerWidth);
    var height = Math.max(1, window.innerHeight);
    var seed = isFinite(config.seed) ? config.seed >>> 0 : Math.floor(Math.random() * 4294967296);
    var renderer = new Renderer(buildModel(width, height, seed), false);
    var titleCard = null;
    var captionCard = caption ? drawCaption(captionCanvas, caption) : null;
    var image = fieldContext.createImageData(renderer.bw, renderer.bh);
    fieldCanvas.width = renderer.bw;
    fieldCanvas.height = renderer.bh;
    fieldCanvas.style.width = renderer.res * renderer.bw + "px";
    fieldCanvas.style.height = renderer.res * renderer.bh + "px";

    function placeTitle() {
        titleCard = drawTitleCard(titleCanvas, config.title, titleFontSize(Math.max(width, 24)));
        renderer.hasTitle = titleCard !== null;
    }
    // The title shows from 1.7 s on: its font has long loaded by then. Drawn at once too, in whatever font is there,
    // so that a page whose font cannot load still has its title.
    placeTitle();
    if (document.fonts && document.fonts.load) {
        document.fonts.load("40px " + titleFamily, config.title).then(placeTitle, function () {});
    }

    // The buffer is premultiplied; the canvas takes straight colour.
    function present() {
        var from = renderer.pixels;
        var to = image.data;
        for (var i = 0; i < from.length; i += 4) {
            var a = from[i + 3];
            if (a === 0) {
                to[i] = 0;
                to[i + 1] = 0;
                to[i + 2] = 0;
            } else {
                to[i] = Math.min(255, Math.round(from[i] * 255 / a));
                to[i + 1] = Math.min(255, Math.round(from[i + 1] * 255 / a));
                to[i + 2] = Math.min(255, Math.round(from[i + 2] * 255 / a));
            }
            to[i + 3] = a;
        }
        fieldContext.putImageData(image, 0, 0);
    }

    function drawAt(t) {
        renderer.fillField(t);
        present();
        var shake = renderer.shakeOffset(t);
        stage.style.transform = "translate(" + shake[0] + "px, " + shake[1] + "px)";
        if (titleCard) {
            titleCanvas.style.left = (width / 2 - titleCard.width / 2) + "px";
            titleCanvas.style.top = (height / 2 - renderer.titleRise(t) - titleCard.height / 2) + "px";
            titleCanvas.style.opacity = String(renderer.titleOpacity(t));
        }
        if (captionCard) {
            captionCanvas.style.left = (width / 2 - captionCard.width / 2) + "px";
            captionCanvas.style.top = (height - 46 - captionCard.height / 2) + "px";
            captionCanvas.style.opacity = String(renderer.captionOpacity(t));
        }
    }

    // The marker: two cells in the top left corner, 4 px square each, above the shaken stage. The first holds the
    // play's milliseconds at which the frame was drawn, the second how far ahead of them it was drawn, each as three
    // 4-bit values, one a channel, on an opaque pixel: near black, and read by the host only while the window is
    // unseen; the window shows with these cells cut out, so the frames still on their way then never show it.
    // Cleared once the host has seen the page through.
    var markerCanvas = document.createElement("canvas");
    markerCanvas.width = 2;
    markerCanvas.height = 1;
    markerCanvas.style.cssText = "position: fixed; left: 0; top: 0; width: 8px; height: 4px; "
        + "image-rendering: pixelated; pointer-events: none;";
    document.body.appendChild(markerCanvas);
    var markerContext = markerCanvas.getContext("2d");
    var marking = true;
    var marker = markerContext.createImageData(2, 1);
    function mark(drawnAt, ahead) {
        if (!marking) {
            return;
        }
        [drawnAt, ahead].forEach(function (value, cell) {
            var v = Math.max(0, Math.min(4095, Math.round(value)));
            marker.data[4 * cell] = (v >> 8) & 15;
            marker.data[4 * cell + 1] = (v >> 4) & 15;
            marker.data[4 * cell + 2] = v & 15;
            marker.data[4 * cell + 3] = 255;
        });
        markerContext.putImageData(marker, 0, 0);
    }

    // The play's clock: from its start when that is known and plausible, else from this page's first frame; `lead`
    // milliseconds ahead of it, as the host asks.
    var begun = null;
    var finished = false;
    var lead = 0;
    function playMilliseconds(now) {
        var sinceStart = Date.now() - config.start;
        if (isFinite(sinceStart) && sinceStart > -1000 && sinceStart < 10000) {
            return Math.max(0, sinceStart);
        }
        return now - begun;
    }
    function elapsed(now) {
        return (playMilliseconds(now) + lead) / 1000 * speed;
    }
    window.ceremonyHandOver = Object.freeze({
        // Draw `ms` ahead of the play's clock from the next frame on; never less than before, so the figure never
        // steps back.
        lead: function (ms) {
            if (typeof ms === "number" && isFinite(ms)) {
                lead = Math.max(lead, Math.min(1000, ms));
            }
        },
        // The page is seen: the marker goes.
        shown: function () {
            marking = false;
            markerContext.clearRect(0, 0, 2, 1);
        }
    });
    function frame(now) {
        if (begun === null) {
            begun = now;
        }
        var t = elapsed(now);
        mark(playMilliseconds(now), lead);
        if (t >= endTime) {
            if (!finished) {
                finished = true;
                stage.style.visibility = "hidden";
                if (begun === now) {
                    post("started");
                }
                post("done");
            }
            return;
        }
        drawAt(t);
        if (begun === now) {
            post("started");
        }
        window.requestAnimationFrame(frame);
    }

    // For tests: one frame of the buffer at t, and what the layers show then.
    window.ceremonyProbe = {
        seed: seed,
        frame: function (t) {
            renderer.fillField(t);
            var text = "";
            var bytes = renderer.pixels;
            for (var i = 0; i < bytes.length; i += 8192) {
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
            }
            return btoa(text);
        },
        layers: function (t) {
            return {
                bufferWidth: renderer.bw,
                bufferHeight: renderer.bh,
                bufferScale: renderer.res,
                plate: renderer.plateAlpha(t),
                titleOpacity: renderer.titleOpacity(t),
                titleRise: renderer.titleRise(t),
                captionOpacity: renderer.captionOpacity(t),
                titleWidth: titleCard ? titleCard.width : 0,
                titleHeight: titleCard ? titleCard.height : 0,
                captionWidth: captionCard ? captionCard.width : 0,
                captionHeight: captionCard ? captionCard.height : 0,
                speed: speed
            };
        }
    };

    window.requestAnimationFrame(frame);
})();
