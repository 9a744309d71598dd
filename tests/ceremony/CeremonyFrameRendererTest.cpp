#include "ceremony/CeremonyFrameRenderer.h"

#include "ceremony/CeremonyPaletteRGB.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace forvale;

namespace {

CeremonyGridModel seededModel(CeremonyVariant variant, QSizeF size, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    return CeremonyGridModel::build(variant, size, QStringLiteral("Design"), random);
}

// FNV-1a over the buffer's bytes.
quint64 checksum(const CeremonyFrameRenderer& renderer)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    const std::size_t count = std::size_t(renderer.bufferWidth()) * std::size_t(renderer.bufferHeight()) * 4;
    const quint8* bytes = renderer.fieldBytes();
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// A model with no dots at all, for frames where only the plate and the variant's effect show.
CeremonyGridModel withoutDots(CeremonyGridModel model)
{
    for (auto* v : { &model.fieldIndex, &model.backIndex })
        v->clear();
    for (auto* v : { &model.fieldBorn, &model.fieldVanish, &model.fieldPhase, &model.backBorn, &model.backVanish,
             &model.backPhase })
        v->clear();
    for (auto* v : { &model.fieldColor, &model.fieldBright, &model.fieldFlicker, &model.backColor })
        v->clear();
    return model;
}

// A 24 × 24 point screen of 2 × 2 cells with one field dot in the top-left cell and no title, for checking when a
// single dot shows. The wall draws nothing of its own after 1.55 s.
CeremonyGridModel oneDot(float born, float vanish, quint8 flicker)
{
    CeremonyGridModel model = withoutDots(seededModel(CeremonyVariant::wall, { 24, 24 }));
    model.titleImage = QImage();
    model.titleSize = QSizeF();
    model.fieldIndex = { 0 };
    model.fieldBorn = { born };
    model.fieldVanish = { vanish };
    model.fieldColor = { 0 };
    model.fieldBright = { 0 };
    model.fieldPhase = { 0 };
    model.fieldFlicker = { flicker };
    return model;
}

bool drawsAnythingBesidesThePlate(CeremonyFrameRenderer& renderer, double t)
{
    renderer.fillField(t);
    const quint32 plate = renderer.pixel(renderer.bufferWidth() - 1, renderer.bufferHeight() - 1);
    for (int y = 0; y < renderer.bufferHeight(); ++y)
        for (int x = 0; x < renderer.bufferWidth(); ++x)
            if (renderer.pixel(x, y) != plate)
                return true;
    return false;
}

} // namespace

TEST(CeremonyFrameRenderer, BufferKeepsAPixelAtLeastThreePointsWide)
{
    const struct {
        QSizeF size;
        double scale;
        int width;
        int height;
    } cases[] = {
        { { 1440, 900 }, 3, 480, 300 },
        { { 800, 600 }, 3, 267, 200 },
        // Past 3² × 270000 square points the pixel grows so the buffer stays near 270000 pixels.
        { { 2560, 1440 }, std::sqrt(2560.0 * 1440 / 270000), 693, 390 },
    };
    for (const auto& c : cases) {
        const CeremonyFrameRenderer renderer(seededModel(CeremonyVariant::scan, c.size));
        EXPECT_DOUBLE_EQ(renderer.bufferScale(), c.scale);
        EXPECT_EQ(renderer.bufferWidth(), c.width);
        EXPECT_EQ(renderer.bufferHeight(), c.height);
        EXPECT_EQ(renderer.spriteSize(), 9); // cells of 12 and 18 points are 4 and ~4.9 pixels
    }
}

TEST(CeremonyFrameRenderer, TinyScreenBufferStillHoldsAWholeSprite)
{
    // 24 × 24 points at 3 points a pixel is 8 × 8 pixels, but a 12-point cell makes 9-pixel sprites.
    const CeremonyFrameRenderer renderer(seededModel(CeremonyVariant::nova, { 10, 10 }));
    EXPECT_EQ(renderer.spriteSize(), 9);
    EXPECT_GE(renderer.bufferWidth(), 9);
    EXPECT_GE(renderer.bufferHeight(), 9);
}

TEST(CeremonyFrameRenderer, BlendsColourOverPremultipliedPixelsInIntegers)
{
    const struct {
        quint32 pixel; // R | G << 8 | B << 16 | A << 24
        quint32 rgb;
        int coverage;
        quint32 expected;
    } cases[] = {
        { 0x00000000, 0xFFFFFF, 255, 0xFFFFFFFF }, // full coverage replaces
        { 0x00000000, 0x7A78FF, 128, 0x80803C3D }, // (129 × c) >> 8 per channel, alpha 128
        { 0x85000000, 0xFFFFFF, 2, 0x85020202 }, // faint white over the plate: alpha 2 + (254 × 133) >> 8
        { 0xFF808080, 0xFFFFFF, 200, 0xFFE4E4E4 }, // (56 × 128) >> 8 + (201 × 255) >> 8
        { 0xFFFFFFFF, 0xFFFFFF, 128, 0xFFFFFFFF }, // never past 255
        { 0x40102030, 0x123456, 0, 0x40102030 }, // no coverage keeps the pixel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CeremonyFrameRenderer::blendPixel(c.pixel, c.rgb, c.coverage), c.expected)
            << std::hex << c.pixel << " " << c.rgb << " " << std::dec << c.coverage;
    }
}

TEST(CeremonyFrameRenderer, DotMaskIsASoftSymmetricDisc)
{
    const std::vector<quint8> mask = CeremonyFrameRenderer::dotMask(9, 2, 0.15);
    ASSERT_EQ(mask.size(), 81u);
    const auto at = [&](int x, int y) { return mask[std::size_t(y * 9 + x)]; };
    EXPECT_EQ(at(4, 4), 255);
    EXPECT_EQ(at(0, 0), 0); // beyond the halo
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(at(x, y), at(8 - x, y));
            EXPECT_EQ(at(x, y), at(y, x));
        }
    }
    // Falls off outwards, with a halo beyond the disc.
    EXPECT_GT(at(4, 4), at(6, 4));
    EXPECT_GT(at(6, 4), at(7, 4));
    EXPECT_GT(at(7, 4), 0);
    // A larger radius covers more.
    const std::vector<quint8> big = CeremonyFrameRenderer::dotMask(9, 3, 0.15);
    EXPECT_GT(big[std::size_t(4 * 9 + 7)], at(7, 4));
}

TEST(CeremonyFrameRenderer, ScanStartsFromNothing)
{
    CeremonyFrameRenderer renderer(seededModel(CeremonyVariant::scan, { 1440, 900 }));
    renderer.fillField(0);
    for (int y = 0; y < renderer.bufferHeight(); ++y)
        for (int x = 0; x < renderer.bufferWidth(); ++x)
            ASSERT_EQ(renderer.pixel(x, y), 0u) << x << "," << y;
}

TEST(CeremonyFrameRenderer, SupernovaChargesUpThenDetonates)
{
    const CeremonyGridModel model = seededModel(CeremonyVariant::nova, { 1440, 900 });
    CeremonyFrameRenderer renderer(model);
    CeremonyFrameRenderer bare(withoutDots(model));

    // Before the detonation only the charge-up shows: the dots make no difference.
    renderer.fillField(0.49);
    bare.fillField(0.49);
    EXPECT_EQ(checksum(renderer), checksum(bare));
    // The charging core is bright at the centre.
    EXPECT_GT(renderer.pixel(240, 150) >> 24, 150u);

    // At the detonation: the plate at 0.52 (coverage 132) under the white flash of 22 % (56) in the far corner.
    renderer.fillField(0.5);
    EXPECT_EQ(renderer.pixel(0, 0), CeremonyFrameRenderer::blendPixel(132u << 24, 0xFFFFFF, 56));
    bare.fillField(0.5);
    EXPECT_EQ(checksum(renderer), checksum(bare));
    // The dots nearest the centre are born first (their cells' centres lie just off it), in the lightened flash
    // colours.
    renderer.fillField(0.53);
    bare.fillField(0.53);
    EXPECT_NE(checksum(renderer), checksum(bare));

    // The plate alone once the flash is over and before it fades: 0.52 × 255 = 132.
    bare.fillField(1.5);
    EXPECT_EQ(bare.pixel(0, 0), 132u << 24);
    // It fades out from 1.95 s and is gone at 2.55 s.
    bare.fillField(2.25);
    EXPECT_EQ(bare.pixel(0, 0), 66u << 24);
    bare.fillField(3.0);
    EXPECT_EQ(bare.pixel(0, 0), 0u);
}

TEST(CeremonyFrameRenderer, SupernovaShakesForAThirdOfASecond)
{
    CeremonyFrameRenderer renderer(seededModel(CeremonyVariant::nova, { 1440, 900 }));
    CeremonyFrameRenderer twin(seededModel(CeremonyVariant::nova, { 1440, 900 }, 99));

    EXPECT_EQ(renderer.shakeOffset(0.49), QPointF(0, 0));
    const QPointF first = renderer.shakeOffset(0.5);
    EXPECT_LE(std::abs(first.x()), 6);
    EXPECT_LE(std::abs(first.y()), 6);
    EXPECT_GT(std::abs(first.x()) + std::abs(first.y()), 0);
    // Every renderer shakes the same way, whatever its dots, and each call moves on.
    EXPECT_EQ(twin.shakeOffset(0.5), first);
    EXPECT_NE(renderer.shakeOffset(0.5), first);
    // The amplitude falls to half at 0.675 s and to nothing at 0.85 s.
    for (int i = 0; i < 20; ++i) {
        const QPointF half = renderer.shakeOffset(0.675);
        EXPECT_LE(std::abs(half.x()), 3.0 + 1e-9);
        EXPECT_LE(std::abs(half.y()), 3.0 + 1e-9);
    }
    EXPECT_EQ(renderer.shakeOffset(0.85), QPointF(0, 0));

    CeremonyFrameRenderer wall(seededModel(CeremonyVariant::wall, { 1440, 900 }));
    EXPECT_EQ(wall.shakeOffset(0.6), QPointF(0, 0));
}

TEST(CeremonyFrameRenderer, DotShowsFromItsBirthAndFlickersOutAfterItsVanish)
{
    const float born = 1.6f;
    const float vanish = 2.0f;
    const struct {
        double t;
        quint8 flicker;
        bool drawn;
        const char* why;
    } cases[] = {
        { double(born) - 0.001, 0, false, "not born yet" },
        { double(born), 0, true, "born exactly now" },
        { double(vanish), 0, true, "vanishes exactly now: still alive" },
        // 0.1 s after the vanish is the third 1/25 s (k = 2): drawn when the dot's parity is odd.
        { double(vanish) + 0.1, 1, true, "flickering, odd parity" },
        { double(vanish) + 0.1, 0, false, "flickering, even parity" },
        { double(vanish) + 0.23, 1, false, "flickered out" },
    };
    for (const auto& c : cases) {
        CeremonyFrameRenderer renderer(oneDot(born, vanish, c.flicker));
        EXPECT_EQ(drawsAnythingBesidesThePlate(renderer, c.t), c.drawn) << c.why;
    }
}

TEST(CeremonyFrameRenderer, TitleCaptionAndGlowFollowTheTimeline)
{
    CeremonyFrameRenderer renderer(seededModel(CeremonyVariant::rain, { 1440, 900 }));
    ASSERT_TRUE(renderer.hasTitle());
    const struct {
        double t;
        double titleOpacity;
        double titleRise;
        double captionOpacity;
    } cases[] = {
        { 0.3, 0, -4, 0 },
        { 0.425, 0, -4, 0.2 },
        { 1.0, 0, -4, 0.4 },
        { 1.5, 0, -4, 0.16 },
        { 1.7, 0, -4, 0 },
        { 1.85, 1 - 0.125, -0.5, 0 },
        { 2.0, 0.97 + 0.03 * std::sin(10.0), 0, 0 },
        { 2.75, 0.97 + 0.03 * std::sin(13.75), 0, 0 },
        { 2.9, 0.5, 23, 0 },
        { 3.05, 0, 46, 0 },
        { 3.1, 0, 46, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(renderer.titleOpacity(c.t), c.titleOpacity, 1e-9) << c.t;
        EXPECT_NEAR(renderer.titleRise(c.t), c.titleRise, 1e-9) << c.t;
        EXPECT_NEAR(renderer.captionOpacity(c.t), c.captionOpacity, 1e-9) << c.t;
    }

    // Without a title there is no title layer and no glow behind it.
    CeremonyGridModel untitled = withoutDots(seededModel(CeremonyVariant::rain, { 1440, 900 }));
    CeremonyFrameRenderer titled(untitled);
    untitled.titleImage = QImage();
    untitled.titleSize = QSizeF();
    CeremonyFrameRenderer plain(untitled);
    EXPECT_FALSE(plain.hasTitle());
    EXPECT_EQ(plain.titleOpacity(2.2), 0);
    EXPECT_EQ(plain.titleRise(1.8), 0);
    plain.fillField(2.2);
    titled.fillField(2.2);
    EXPECT_EQ(plain.pixel(240, 150), plain.pixel(0, 0));
    EXPECT_GT((titled.pixel(240, 150) >> 16) & 0xFF, (plain.pixel(240, 150) >> 16) & 0xFF); // violet glow
}

TEST(CeremonyFrameRenderer, ExitBeamRisesFromTheCentreToTheTop)
{
    CeremonyGridModel model = withoutDots(seededModel(CeremonyVariant::scan, { 1440, 900 }));
    model.titleImage = QImage(); // no glow around the centre
    CeremonyFrameRenderer renderer(model);
    const auto litRows = [&](double t) {
        renderer.fillField(t);
        std::pair<int, int> range { -1, -1 };
        for (int y = 0; y < renderer.bufferHeight(); ++y) {
            if (renderer.pixel(240, y) != renderer.pixel(0, y)) {
                if (range.first < 0)
                    range.first = y;
                range.second = y;
            }
        }
        return range;
    };
    EXPECT_EQ(litRows(2.79).first, -1);
    const auto early = litRows(2.85);
    const auto late = litRows(3.09);
    ASSERT_GE(early.first, 0);
    ASSERT_GE(late.first, 0);
    EXPECT_LT(late.first, early.first);
    // The head ends 26 points below the top edge: row 26 / 3 ≈ 8, its glint a pixel or two above.
    EXPECT_NEAR(late.first, 8, 2);
    EXPECT_LE(early.second, 151);
}

// Under a page that took over, the figure fades and the plate stays: each pixel is the figure at the opacity over the
// same plate (the plate black, so the colour scales and the coverage above the plate does), and at 0 the plate alone,
// on either plate, while it rises, at its level and as it fades.
TEST(CeremonyFrameRenderer, FadesTheFigureOverItsPlate)
{
    const struct {
        CeremonyVariant variant;
        double t;
        bool blackout;
    } frames[] = {
        { CeremonyVariant::wall, 0.2, false }, // the plate rising
        { CeremonyVariant::nova, 0.62, true }, // the wash and rings, on black
        { CeremonyVariant::rain, 1.2, false }, { CeremonyVariant::scan, 2.2, false }, // the plate fading
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(CeremonyVariants::configurationText(f.variant).toStdString() + " at " + std::to_string(f.t));
        CeremonyFrameRenderer renderer(seededModel(f.variant, QSizeF(480, 300)));
        renderer.setBlackout(f.blackout);
        renderer.fillField(f.t);
        const std::size_t bytes = std::size_t(renderer.bufferWidth()) * std::size_t(renderer.bufferHeight()) * 4;
        const std::vector<quint8> whole(renderer.fieldBytes(), renderer.fieldBytes() + bytes);
        const int plate = int(std::floor(renderer.plateAlpha(f.t) * 255));
        for (const double opacity : { 1.0, 0.5, 0.0 }) {
            SCOPED_TRACE(opacity);
            renderer.fillField(f.t);
            renderer.fadeFigure(opacity);
            int worst = 0;
            std::size_t figure = 0;
            for (std::size_t i = 0; i < whole.size(); i += 4) {
                figure += whole[i] + whole[i + 1] + whole[i + 2] > 0 ? 1 : 0;
                for (std::size_t c = 0; c < 3; ++c)
                    worst = std::max(
                        worst, std::abs(renderer.fieldBytes()[i + c] - int(std::lround(whole[i + c] * opacity))));
                const double above = (whole[i + 3] - plate) * opacity;
                worst = std::max(worst, std::abs(renderer.fieldBytes()[i + 3] - plate - int(std::lround(above))));
            }
            EXPECT_GT(figure, whole.size() / 400) << "a frame with hardly any figure shows nothing here";
            EXPECT_LE(worst, 1);
        }
        // The plate alone, drawn as such.
        const std::vector<quint8> faded(renderer.fieldBytes(), renderer.fieldBytes() + bytes);
        renderer.fillPlate(f.t);
        EXPECT_TRUE(std::equal(faded.begin(), faded.end(), renderer.fieldBytes()));
    }
}

TEST(CeremonyFrameRenderer, FramesDependOnlyOnTheirTime)
{
    // A frame redrawn after any other frames equals the same frame drawn first, so frames can be skipped.
    for (CeremonyVariant variant : CeremonyVariants::allCases) {
        SCOPED_TRACE(CeremonyVariants::configurationText(variant).toStdString());
        const CeremonyGridModel model = seededModel(variant, { 1280, 800 });
        CeremonyFrameRenderer fresh(model);
        fresh.fillField(1.2);
        const quint64 expected = checksum(fresh);
        CeremonyFrameRenderer played(model);
        for (double t = 0; t < 3.1; t += 0.25)
            played.fillField(t);
        played.fillField(1.2);
        EXPECT_EQ(checksum(played), expected);
    }
}

TEST(CeremonyFrameRenderer, SeededCeremoniesDrawKnownFrames)
{
    // Fixed seeds give fixed dots, so each variant's frames at fixed times are fixed pictures; a change in any
    // drawing step changes one of these sums.
    const struct {
        CeremonyVariant variant;
        std::array<quint64, 5> sums; // at 0.2, 0.6, 1.2, 2.0 and 2.9 s
    } cases[] = {
        { CeremonyVariant::nova,
            { 0x874b6470222d541fULL, 0x965f70ff81e1f998ULL, 0xee1caead2beee205ULL, 0xe6c51fe651482b1ULL,
                0xf42334fa9d4dabcbULL } },
        { CeremonyVariant::rain,
            { 0x1dc252b963723a05ULL, 0x76cdfbf95c99e7a0ULL, 0x884643d6f0f1d568ULL, 0x6d1fbe8b6a7165bdULL,
                0xd851adfdbbf4ca43ULL } },
        { CeremonyVariant::scan,
            { 0xcfa7065ef67fc6f7ULL, 0xfa29b227f2e0419fULL, 0x11123860e4e1d920ULL, 0xb193eda3300aee68ULL,
                0xff397bfa52c673caULL } },
        { CeremonyVariant::spiral,
            { 0xaf96b73538e9f071ULL, 0xda265469be3147d0ULL, 0x135a760f2919fa30ULL, 0x477f00d60552c1c5ULL,
                0x5160faec0d151c16ULL } },
        { CeremonyVariant::wall,
            { 0xeea917c908529865ULL, 0x51c2bedbb84940f4ULL, 0xf141d7f9c1d62e08ULL, 0xee3bd339caa90f9aULL,
                0x8014b37addd9503ULL } },
    };
    const double times[] = { 0.2, 0.6, 1.2, 2.0, 2.9 };
    for (const auto& c : cases) {
        CeremonyFrameRenderer renderer(seededModel(c.variant, { 1440, 900 }, 2024));
        for (std::size_t i = 0; i < std::size(times); ++i) {
            renderer.fillField(times[i]);
            EXPECT_EQ(checksum(renderer), c.sums[i]) << CeremonyVariants::configurationText(c.variant).toStdString()
                                                     << " at " << times[i] << " 0x" << std::hex << checksum(renderer);
        }
    }
}

TEST(CeremonyFrameRenderer, EveryVariantDrawsInsideItsBufferAtAnySize)
{
    // Run under AddressSanitizer and UBSan as well: splats, rings, streaks and beams reach past the edges on
    // every screen, and the smallest screens have sprites as large as their buffer.
    const QSizeF sizes[]
        = { { 10, 10 }, { 24, 24 }, { 25, 2000 }, { 2000, 25 }, { 333, 177 }, { 1440, 900 }, { 7680, 4320 } };
    for (CeremonyVariant variant : CeremonyVariants::allCases) {
        for (const QSizeF& size : sizes) {
            CeremonyFrameRenderer renderer(seededModel(variant, size));
            for (double t = -0.5; t < 3.6; t += 0.09) {
                renderer.fillField(t);
                (void)renderer.shakeOffset(t);
            }
            renderer.fillField(std::nan(""));
            renderer.fillField(1e12);
            // The plate is drawn over every pixel, the last one included.
            renderer.fillField(1.0);
            EXPECT_GE(renderer.pixel(renderer.bufferWidth() - 1, renderer.bufferHeight() - 1) >> 24, 132u)
                << size.width() << "x" << size.height();
        }
    }
}
