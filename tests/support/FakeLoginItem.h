#pragma once

#include "platform/LoginItem.h"

namespace forvale::test {

// A login item held in memory. Registering can be made to fail, or to succeed while the system keeps the item
// waiting (the status after a successful registration is `statusAfterRegister`).
class FakeLoginItem final : public LoginItem {
public:
    explicit FakeLoginItem(Status initial = Status::notRegistered)
        : m_status(initial)
    {
    }

    Status status() const override
    {
        ++m_statusReads;
        return m_status;
    }
    bool registerItem() override
    {
        ++m_registerCalls;
        if (!registerSucceeds)
            return false;
        m_status = statusAfterRegister;
        return true;
    }
    bool unregisterItem() override
    {
        ++m_unregisterCalls;
        if (!unregisterSucceeds)
            return false;
        m_status = Status::notRegistered;
        return true;
    }

    void setStatus(Status status) { m_status = status; }
    int registerCalls() const { return m_registerCalls; }
    int unregisterCalls() const { return m_unregisterCalls; }
    int statusReads() const { return m_statusReads; }

    bool registerSucceeds = true;
    bool unregisterSucceeds = true;
    Status statusAfterRegister = Status::enabled;

private:
    Status m_status;
    int m_registerCalls = 0;
    int m_unregisterCalls = 0;
    mutable int m_statusReads = 0;
};

} // namespace forvale::test
