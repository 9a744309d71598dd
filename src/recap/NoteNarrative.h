#pragma once

#include "platform/LanguageModel.h"
#include "recap/WrappedPeriod.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace forvale {

// One generated sentence that sums up what the notes say was done ("You shipped …, fixed …"), asked of the
// on-device language model. Every failure (no model, too few notes, a failed request, a reply that is not one
// clean sentence) gives none, and the recap simply leaves the sentence out. Nothing is stored or logged.
namespace NoteNarrative {

// The model's guidance and the follow-up asked when the first sentence runs long.
extern const QString instructions;
extern const QString retryPrompt;

bool isAvailable(const LanguageModel& model);

// The period's hours and its leading skill, then the model's sentence about `notes` (newest first; at most the
// first 40 are sent). Blocks while the model answers, so the recap asks it off the main thread.
std::optional<QString> weekly(LanguageModel& model, WrappedPeriod period, const QString& hoursSummary,
    const std::optional<QString>& topSkill, const QStringList& notes);

} // namespace NoteNarrative

} // namespace forvale
