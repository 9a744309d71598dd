#pragma once

#include "ceremony/CeremonyVariant.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QRandomGenerator;

namespace forvale {

// One screen's native start ceremony, worked out in advance: a square grid of cells over the screen, the dots that
// are born and vanish in it at their own times (so the variants read as a supernova, a rain, a scan line, a
// vortex and a wall being built), the supernova's charge-up particles and sparks, and the title card and caption
// as images. Built once per screen off the main thread, then only read by `CeremonyFrameRenderer`.
//
// Lengths are points with the origin at the screen's top left and y growing downwards; times are seconds since
// the play began. The field arrays hold one entry per field dot, the background arrays one per background dot,
// row by row and left to right within a row.
struct CeremonyGridModel {
    static constexpr double detonation = 0.5; // the supernova's charge-up ends here
    static constexpr double endTime = 3.1; // the ceremony is over; nothing is drawn from here on
    static constexpr int maxFieldPixels = 13000; // the most grid cells on one screen

    // Builds the ceremony of `variant` for a screen of `size` points (each side taken as at least 24). Safe on
    // any thread. Random numbers come from `random`, from the generator `Seeded` started at `seed`, or from a
    // system-seeded generator.
    static CeremonyGridModel build(CeremonyVariant variant, QSizeF size, const std::optional<QString>& skillName);
    static CeremonyGridModel build(
        CeremonyVariant variant, QSizeF size, const std::optional<QString>& skillName, QRandomGenerator& random);
    static CeremonyGridModel build(
        CeremonyVariant variant, QSizeF size, const std::optional<QString>& skillName, quint32 seed);

    // The generator the ceremony page draws its grid with too (resources/ceremony/ceremony.js), number for number:
    // given the same seed and screen, both draw the same dots, so the page can take over without a jump.
    struct Seeded {
        quint32 state = 0;
        // Uniform in [0, 1), 32 bits of it.
        double next()
        {
            state += 0x6D2B79F5u;
            quint32 t = state;
            t = (t ^ (t >> 15)) * (t | 1u);
            t ^= t + (t ^ (t >> 7)) * (t | 61u);
            return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
        }
    };

private:
    template <typename Uniform, typename Bounded>
    static CeremonyGridModel buildWith(CeremonyVariant variant, QSizeF size, const std::optional<QString>& skillName,
        const Uniform& uniform, const Bounded& bounded);

public:
    // The grid alone: the side of a cell and the number of columns and rows for a screen size, so that a
    // screen never has more than `maxFieldPixels` cells (the cell grows by 2 points once when it would).
    struct Grid {
        double cell = 12;
        int cols = 0;
        int rows = 0;
    };
    static Grid gridFor(double width, double height);
    // The title card's font size for a screen width.
    static double titleFontSize(double width);

    // The title card ("You are in …" on a dark rounded card) and the caption line, each drawn at twice its size in
    // points; a null image with an empty size when the text does not fit or cannot be drawn.
    struct TextImage {
        QImage image;
        QSizeF size { 0, 0 };
    };
    static TextImage renderTitle(const QString& text, double fontSize);
    static TextImage renderCaption(const QString& text);

    CeremonyVariant variant = CeremonyVariant::nova;
    double width = 24;
    double height = 24;
    int cols = 0;
    int rows = 0;
    double cell = 12;

    std::vector<qint32> fieldIndex; // row × cols + col
    std::vector<float> fieldBorn;
    std::vector<float> fieldVanish;
    std::vector<quint8> fieldColor; // index into CeremonyPaletteRGB::field
    std::vector<quint8> fieldBright; // 1 for a bigger dot
    std::vector<float> fieldPhase; // radians of the shimmer, [0, 6.283)
    std::vector<quint8> fieldFlicker; // parity of the flicker when the dot dies

    std::vector<qint32> backIndex;
    std::vector<float> backBorn;
    std::vector<float> backVanish;
    std::vector<quint8> backColor;
    std::vector<float> backPhase;

    // The supernova's charge-up particles and sparks; empty for the other variants.
    std::vector<float> chargerX;
    std::vector<float> chargerY;
    std::vector<quint8> chargerColor;
    std::vector<float> sparkAngle; // radians
    std::vector<float> sparkSpeed; // points per second
    std::vector<float> sparkLength; // points

    QImage titleImage;
    QSizeF titleSize { 0, 0 };
    QImage captionImage;
    QSizeF captionSize { 0, 0 };
};

} // namespace forvale
