#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <thread>

namespace forvale {

// The longest name the system keeps for a thread, in bytes.
inline constexpr qsizetype threadNameLength = 15;

// Names the calling thread, so that top -H, gdb and sanitizer reports say which of ours ran. A name longer than the
// system keeps is cut at a character's end.
void nameThisThread(QStringView name);

// A thread that names itself `name` before it runs `work`.
std::thread namedThread(QString name, std::function<void()> work);

} // namespace forvale
