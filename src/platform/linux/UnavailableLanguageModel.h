#pragma once

#include "platform/LanguageModel.h"

#include <atomic>

namespace forvale {

// Linux has no on-device language model the application can rely on, so the features that need one are absent.
class UnavailableLanguageModel final : public LanguageModel {
public:
    // Says so once, at the first feature that asks.
    bool isAvailable() const override;
    std::unique_ptr<LanguageModelSession> openSession(const QString&) override { return nullptr; }

private:
    mutable std::atomic<bool> m_hasWarned = false;
};

} // namespace forvale
