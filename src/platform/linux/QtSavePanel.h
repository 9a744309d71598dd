#pragma once

#include "platform/SavePanel.h"

namespace forvale {

// The save dialog as a window of its own (not modal), from Qt's file dialog.
class QtSavePanel final : public SavePanel {
public:
    void begin(const Request& request, QObject* context, Completion done) override;
};

} // namespace forvale
