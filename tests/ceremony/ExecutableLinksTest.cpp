/*
 * Reads the dynamic sections of two built executables straight from their ELF bytes. Checks that
 * the tray application links Qt Widgets but no Qt WebEngine library, while the ceremony host links
 * one. readAt makes each bounds-checked read. neededLibraries walks the section headers to the
 * dynamic section and resolves each DT_NEEDED name through the string table that section links to.
 */
#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <optional>

namespace {

// Gives nothing when a T-sized read would run past the buffer. The offset test comes first so the
// subtraction cannot wrap: with 64 bytes, offset 60 and an 8-byte T, 8 > 4 fails. memcpy reads
// from any byte offset without needing alignment.
template <typename T> std::optional<T> readAt(const QByteArray& bytes, quint64 offset)
{
    if (offset > static_cast<quint64>(bytes.size()) || sizeof(T) > static_cast<quint64>(bytes.size()) - offset)
        return std::nullopt;
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

// The libraries a 64-bit ELF file names in its dynamic section (DT_NEEDED), in order; nothing when the file cannot
// be read as one.
std::optional<QStringList> neededLibraries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto header = readAt<Elf64_Ehdr>(bytes, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    for (quint64 i = 0; i < header->e_shnum; ++i) {
        const auto section = readAt<Elf64_Shdr>(bytes, header->e_shoff + i * header->e_shentsize);
        if (!section)
            return std::nullopt;
        if (section->sh_type != SHT_DYNAMIC)
            continue;
        // The dynamic section's sh_link is the index of its string table's header, found at the
        // same stride as every other header.
        const auto strings = readAt<Elf64_Shdr>(bytes, header->e_shoff + section->sh_link * header->e_shentsize);
        if (!strings)
            return std::nullopt;
        QStringList needed;
        for (quint64 at = section->sh_offset; at + sizeof(Elf64_Dyn) <= section->sh_offset + section->sh_size;
             at += sizeof(Elf64_Dyn)) {
            const auto entry = readAt<Elf64_Dyn>(bytes, at);
            // DT_NULL ends the dynamic array, so nothing after it is read.
            if (!entry || entry->d_tag == DT_NULL)
                break;
            if (entry->d_tag != DT_NEEDED)
                continue;
            // d_val is the name's offset within that string table, and the name runs to its
            // terminating zero byte.
            const quint64 name = strings->sh_offset + entry->d_un.d_val;
            if (name >= static_cast<quint64>(bytes.size()))
                return std::nullopt;
            needed.append(QString::fromLatin1(bytes.constData() + name));
        }
        return needed;
    }
    // A file with no dynamic section gives an empty list rather than failure.
    return QStringList {};
}

bool namesWebEngine(const QStringList& libraries)
{
    return std::any_of(libraries.begin(), libraries.end(),
        [](const QString& library) { return library.startsWith(QStringLiteral("libQt6WebEngine")); });
}

// The tray application stays small at rest: only the ceremony's host, started for a ceremony, loads the web
// engine.
TEST(Executables, OnlyTheCeremonysHostLinksTheWebEngine)
{
    const std::optional<QStringList> application = neededLibraries(QStringLiteral(FORVALE_APPLICATION_PATH));
    const std::optional<QStringList> host = neededLibraries(QStringLiteral(FORVALE_CEREMONY_HOST_PATH));
    ASSERT_TRUE(application && host);
    EXPECT_TRUE(application->contains(QStringLiteral("libQt6Widgets.so.6"))) << application->join(u' ').toStdString();
    EXPECT_FALSE(namesWebEngine(*application)) << application->join(u' ').toStdString();
    EXPECT_TRUE(namesWebEngine(*host)) << host->join(u' ').toStdString();
}

} // namespace
