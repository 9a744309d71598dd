/*
 * Passes a session's start and end on to the Shortcuts tool, by names read from settings at each
 * call, and lists the user's Shortcuts for Settings through a background run of the tool. Every
 * run and listing goes through the process runner. Nothing is launched while the link is switched
 * off or when the stored name is empty.
 */
#include "tracking/FocusLink.h"

#include "tracking/AppSettings.h"
#include "platform/ProcessRunner.h"

#include <QStringDecoder>

namespace forvale {

FocusLink::FocusLink(const AppSettings& settings, ProcessRunner& runner)
    : m_settings(settings)
    , m_runner(runner)
{
}

bool FocusLink::isAvailable() const
{
    return m_runner.isAvailable(SystemTool::shortcuts);
}

QStringList FocusLink::parseShortcutList(const QByteArray& output, bool* isValid)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    // Any invalid UTF-8 marks the whole listing invalid, so no half-decoded name is ever offered.
    const bool valid = !decoder.hasError();
    if (isValid)
        *isValid = valid;
    if (!valid)
        return {};
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FocusLink::listShortcuts(const QObject* context, std::function<void(const QStringList&)> completion) const
{
    m_runner.run(SystemTool::shortcuts, { QStringLiteral("list") }, listingTimeout, context,
        [completion = std::move(completion)](const ProcessResult& result) {
            bool valid = false;
            const QStringList names
                = result.succeeded() ? parseShortcutList(result.standardOutput, &valid) : QStringList();
            // A failed run and an undecodable output both end in an empty list.
            completion(valid ? names : QStringList());
        });
}

void FocusLink::sessionStarted() const
{
    run(m_settings.focusStartShortcut());
}

void FocusLink::sessionEnded() const
{
    run(m_settings.focusStopShortcut());
}

void FocusLink::run(const QString& name) const
{
    if (!m_settings.isFocusLinked() || name.isEmpty())
        return;
    // The name is one argument, exactly as stored; it never passes through a shell.
    m_runner.launch(SystemTool::shortcuts, { QStringLiteral("run"), name });
}

} // namespace forvale
