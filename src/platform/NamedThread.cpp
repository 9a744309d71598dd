#include "platform/NamedThread.h"

#include <pthread.h>

namespace forvale {

void nameThisThread(QStringView name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() > threadNameLength) {
        qsizetype end = threadNameLength;
        // Back off a cut through a multi-byte character.
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    pthread_setname_np(pthread_self(), bytes.constData());
}

std::thread namedThread(QString name, std::function<void()> work)
{
    return std::thread([name = std::move(name), work = std::move(work)] {
        nameThisThread(name);
        work();
    });
}

} // namespace forvale
