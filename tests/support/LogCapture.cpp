#include "support/LogCapture.h"

#include <QMutexLocker>

#include <atomic>
#include <cstdio>

namespace forvale::test {
namespace {

std::atomic<LogCapture*> g_capture = nullptr;

} // namespace

LogCapture::LogCapture(QString categoryPrefix)
    : m_prefix(std::move(categoryPrefix))
{
    Q_ASSERT(!g_capture.load());
    g_capture.store(this);
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture.store(nullptr);
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LogCapture* capture = g_capture.load();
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
