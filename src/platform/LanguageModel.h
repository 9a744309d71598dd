#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace forvale {

// One conversation with a language model: each prompt continues it, so the model sees its earlier replies.
class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;
    // The model's reply, or none when the request failed for any reason. Blocks until the model has answered.
    virtual std::optional<QString> respond(const QString& prompt) = 0;
};

// The system's on-device language model. Nothing leaves the computer. Requests block, so callers ask it off the
// main thread.
class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    virtual bool isAvailable() const = 0;
    // A fresh conversation guided by the instructions; none when no model is available.
    virtual std::unique_ptr<LanguageModelSession> openSession(const QString& instructions) = 0;
};

} // namespace forvale
