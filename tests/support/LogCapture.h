#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace forvale::test {

// Collects, while it lives, every message logged in a category starting with `categoryPrefix` (from any thread);
// every other message goes on to the handler installed before it. One at a time.
class LogCapture {
public:
    struct Message {
        QtMsgType type = QtDebugMsg;
        QString category;
        QString text;
    };

    explicit LogCapture(QString categoryPrefix = QStringLiteral("forvale."));
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Message> messages() const;
    // The warnings of exactly this category.
    QList<Message> warnings(const QString& category) const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QString m_prefix;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
};

} // namespace forvale::test
