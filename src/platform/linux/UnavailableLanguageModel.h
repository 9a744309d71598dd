#pragma once

#include "platform/LanguageModel.h"

namespace forvale {

// Linux has no on-device language model the application can rely on, so the features that need one are absent.
class UnavailableLanguageModel final : public LanguageModel {
public:
    bool isAvailable() const override { return false; }
    std::unique_ptr<LanguageModelSession> openSession(const QString&) override { return nullptr; }
};

} // namespace forvale
