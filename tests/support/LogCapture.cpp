#include "support/LogCapture.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

#include <cstdio>

namespace forvale::test {
namespace {

// Held while a message is handled and while the capture is set or cleared, so a worker thread's message never
// reaches a capture being destroyed. Recursive: a handler further down the chain may log again.
QRecursiveMutex g_lock;
LogCapture* g_capture = nullptr;

} // namespace

LogCapture::LogCapture(QString categoryPrefix)
    : m_prefix(std::move(categoryPrefix))
{
    {
        const QMutexLocker lock(&g_lock);
        Q_ASSERT(!g_capture);
        g_capture = this;
    }
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    // The handler goes first, then the lock waits out any message still being handled.
    qInstallMessageHandler(m_previous);
    const QMutexLocker lock(&g_lock);
    g_capture = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QMutexLocker handling(&g_lock);
    LogCapture* capture = g_capture;
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    if (capture && type != QtFatalMsg && category.startsWith(capture->m_prefix)) {
        const QMutexLocker lock(&capture->m_mutex);
        capture->m_messages.append({ type, category, text });
        return;
    }
    if (capture && capture->m_previous)
        capture->m_previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

QList<LogCapture::Message> LogCapture::messages() const
{
    const QMutexLocker lock(&m_mutex);
    return m_messages;
}

QList<LogCapture::Message> LogCapture::warnings(const QString& category) const
{
    QList<Message> found;
    for (const Message& message : messages()) {
        if (message.type == QtWarningMsg && message.category == category)
            found.append(message);
    }
    return found;
}

void LogCapture::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

} // namespace forvale::test
