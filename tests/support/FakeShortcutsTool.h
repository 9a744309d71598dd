#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace forvale::test {

// A stand-in for the Shortcuts tool, written into the test's home. Every call leaves its arguments, NUL-separated,
// in a file of its own under "calls"; "list" prints the file "list-output" and exits with the code in
// "exit-code"; the file "hang" makes every call sleep until killed.
class FakeShortcutsTool {
public:
    FakeShortcutsTool()
        : m_dir(testHome() + QStringLiteral("/tool"))
    {
        QDir().mkpath(m_dir + QStringLiteral("/calls"));
        QFile script(path());
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "printf '%s\\0' \"$@\" > \"$dir/calls/$$.tmp\" && mv \"$dir/calls/$$.tmp\" \"$dir/calls/$$\"\n"
                     "[ -e \"$dir/hang\" ] && exec sleep 30\n"
                     "if [ \"$1\" = list ]; then\n"
                     "  cat \"$dir/list-output\" 2>/dev/null\n"
                     "  exit $(cat \"$dir/exit-code\" 2>/dev/null || echo 0)\n"
                     "fi\n"
                     "exit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return m_dir + QStringLiteral("/shortcuts"); }
    void setListOutput(const QByteArray& output, int exitCode = 0) const
    {
        write(QStringLiteral("list-output"), output);
        write(QStringLiteral("exit-code"), QByteArray::number(exitCode));
    }
    void hang() const { write(QStringLiteral("hang"), {}); }

    // The argument lists of the finished calls.
    QList<QStringList> calls() const
    {
        QList<QStringList> result;
        const QDir calls(m_dir + QStringLiteral("/calls"));
        for (const QString& name : calls.entryList({ QStringLiteral("[0-9]*") }, QDir::Files)) {
            if (name.endsWith(QLatin1String(".tmp")))
                continue;
            QFile file(calls.filePath(name));
            file.open(QIODevice::ReadOnly);
            QByteArray bytes = file.readAll();
            bytes.chop(1); // the terminator of the last argument
            QStringList arguments;
            for (const QByteArray& argument : bytes.split('\0'))
                arguments.append(QString::fromUtf8(argument));
            result.append(arguments);
        }
        return result;
    }

private:
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_dir + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    QString m_dir;
};

} // namespace forvale::test
