#pragma once

#include "platform/LanguageModel.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace forvale::test {

// A model that answers from a script: each request takes the next reply (none stands for a failed request; an
// exhausted script fails too). It records the instructions of every conversation and every prompt, in order.
class FakeLanguageModel final : public LanguageModel {
public:
    bool isAvailable() const override { return available; }

    std::unique_ptr<LanguageModelSession> openSession(const QString& instructions) override
    {
        if (!available)
            return nullptr;
        instructionsSeen.append(instructions);
        return std::make_unique<Session>(*this);
    }

    bool available = true;
    QList<std::optional<QString>> replies;
    QStringList instructionsSeen;
    QStringList promptsSeen;

private:
    class Session final : public LanguageModelSession {
    public:
        explicit Session(FakeLanguageModel& model)
            : m_model(model)
        {
        }
        std::optional<QString> respond(const QString& prompt) override
        {
            m_model.promptsSeen.append(prompt);
            if (m_model.replies.isEmpty())
                return std::nullopt;
            return m_model.replies.takeFirst();
        }

    private:
        FakeLanguageModel& m_model;
    };
};

} // namespace forvale::test
