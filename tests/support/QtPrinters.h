#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Texts print as text in failure messages, not as the bytes of the object that holds them. Found by argument-dependent
// lookup: Qt's types live in the global namespace.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *out << (i > 0 ? ", " : "");
        PrintTo(texts.at(i), out);
    }
    *out << '}';
}
