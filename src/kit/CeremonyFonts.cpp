#include "kit/CeremonyFonts.h"

#include "kit/DarkUI.h"
#include "kit/Logging.h"

#include <QFile>
#include <QFontDatabase>
#include <QMutex>
#include <QResource>

// Resources of a static library have to be pulled in by name, outside any namespace.
static void initTitleFontResource()
{
#ifdef FORVALE_HAS_TITLE_FONT
    Q_INIT_RESOURCE(forvale_title_font);
#endif
}

namespace forvale::CeremonyFonts {

namespace {

// Looking a family up asks fontconfig each time, and titles are drawn on every frame of some animations: the answer
// is kept until the fonts the application registers change.
struct FamilyCache {
    QMutex mutex;
    std::optional<std::optional<QString>> family;
};

FamilyCache& familyCache()
{
    static FamilyCache cache;
    return cache;
}

// A font's bytes. A built-in font stored as it is, not compressed, is read where it lies in the program: no copy.
QByteArray fontBytes(const QString& path)
{
    if (path.startsWith(u':')) {
        const QResource resource(path);
        if (!resource.isValid())
            return {};
        if (resource.compressionAlgorithm() == QResource::NoCompression)
            return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
        return resource.uncompressedData();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

QString bundledTitleFontPath()
{
    return QStringLiteral(":/fonts/") + titleResourceName + QStringLiteral(".ttf");
}

bool hasBundledTitleFont()
{
    initTitleFontResource();
    return QFile::exists(bundledTitleFontPath());
}

bool registerBundledFonts()
{
    initTitleFontResource();
    return registerBundledFonts(bundledTitleFontPath());
}

bool registerBundledFonts(const QString& resourcePath)
{
    if (!QFile::exists(resourcePath)) {
        qCWarning(
            lcKit, "The title font %s is not built in; the heavy UI font stands in", qUtf8Printable(resourcePath));
        return false;
    }
    // Registered by its bytes: registered by its path, the font would be read whole again by each thread that draws
    // with it, and each copy kept (the ceremony's preparation draws titles on a thread of its own).
    const QByteArray data = fontBytes(resourcePath);
    const int added = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
    {
        FamilyCache& cache = familyCache();
        const QMutexLocker lock(&cache.mutex);
        cache.family.reset();
    }
    if (added < 0) {
        qCWarning(lcKit, "Could not load the title font %s; the heavy UI font stands in", qUtf8Printable(resourcePath));
        return false;
    }
    return true;
}

void removeRegisteredFonts()
{
    QFontDatabase::removeAllApplicationFonts();
    FamilyCache& cache = familyCache();
    const QMutexLocker lock(&cache.mutex);
    cache.family.reset();
}

std::optional<QString> titleFamily()
{
    FamilyCache& cache = familyCache();
    const QMutexLocker lock(&cache.mutex);
    if (!cache.family) {
        cache.family.emplace();
        for (const QString& name : { titlePostScriptName, titleFamilyName }) {
            if (QFontDatabase::hasFamily(name)) {
                *cache.family = name;
                break;
            }
        }
    }
    return *cache.family;
}

QFont titleFont(qreal size)
{
    if (const auto family = titleFamily()) {
        QFont font(*family);
        font.setPointSizeF(size * 0.75); // design sizes are logical pixels, as in DarkUI::font
        return font;
    }
    return DarkUI::font(size, QFont::ExtraBold);
}

} // namespace forvale::CeremonyFonts
