#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace forvale::CeremonyFonts {

// The title font shipped in the application's resources.
inline const QString titleResourceName = QStringLiteral("Jersey25-Regular"); // file name, extension "ttf"
inline const QString titlePostScriptName = QStringLiteral("Jersey25-Regular"); // the first name looked up
inline const QString titleFamilyName = QStringLiteral("Jersey 25"); // the second name looked up

// Where the build embeds the font file: ":/fonts/Jersey25-Regular.ttf".
QString bundledTitleFontPath();

// Makes the built-in font file reachable at bundledTitleFontPath() without registering it (the ceremony page loads
// it from there). False when the build has none.
bool hasBundledTitleFont();

// Registers the font file for this process. Called once at launch, before any view is built. A missing resource
// registers nothing; a file the font database refuses is ignored. True when a font was registered.
bool registerBundledFonts();
bool registerBundledFonts(const QString& resourcePath);

// Removes every font this process registered, and the family found with them.
void removeRegisteredFonts();

// The family under which the title font can be used: "Jersey25-Regular" when known by that name, else
// "Jersey 25"; none when neither is known.
std::optional<QString> titleFamily();

// The title font at a design size; without it, the UI font of that size in its heaviest weight. Never fails.
QFont titleFont(qreal size);

} // namespace forvale::CeremonyFonts
