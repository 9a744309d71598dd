#include "shell/ModalPresenter.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace forvale {

ModalPresenter::ModalPresenter(Alerts& alerts, std::function<bool()> isRegular, std::function<void(bool)> setRegular)
    : m_alerts(alerts)
    , m_isRegular(std::move(isRegular))
    , m_setRegular(std::move(setRegular))
{
}

int ModalPresenter::run(const Alert& alert)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return noButton;
    if (QThread::currentThread() == application->thread())
        return runOnMainThread(alert);
    int response = noButton;
    runOnThreadOfAndWait(application, [this, &alert, &response] { response = runOnMainThread(alert); });
    return response;
}

int ModalPresenter::runAlert(const std::function<void(Alert&)>& configure)
{
    Alert alert;
    if (configure)
        configure(alert);
    return run(alert);
}

int ModalPresenter::runOnMainThread(const Alert& alert)
{
    const bool wasRegular = m_isRegular();
    if (!wasRegular)
        m_setRegular(true);
    const int response = m_alerts.run(alert);
    if (!wasRegular)
        m_setRegular(false);
    return response;
}

} // namespace forvale
